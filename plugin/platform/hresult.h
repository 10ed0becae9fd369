// The boundary between C++ and COM: failures travel as HRESULTs, and no exception crosses a method.
#pragma once

#include "plugin/platform/win32.h"

#include <exception>
#include <new>

/// Leaves the calling function with the result of `call` when that is a failure.
#define QV_RETURN_IF_FAILED(call)                                                                                      \
    do {                                                                                                               \
        if (const HRESULT qvResult = (call); FAILED(qvResult))                                                         \
            return qvResult;                                                                                           \
    } while (false)

namespace qv::plugin {

/// Thrown where a failure cannot be returned, as in a constructor.
class ComError : public std::exception {
public:
    explicit ComError(HRESULT result) : result_(result) {}

    HRESULT result() const { return result_; }
    const char* what() const noexcept override { return "a COM call failed"; }

private:
    HRESULT result_;
};

/// Runs the body of a COM method and turns an exception into an HRESULT.
template <typename Body>
HRESULT comGuarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const ComError& error) {
        return error.result();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

/// Why the Win32 call just made has failed. Never a success, even when that call left no error code.
inline HRESULT lastErrorResult()
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

} // namespace qv::plugin
