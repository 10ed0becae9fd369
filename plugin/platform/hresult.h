// The boundary between C++ and COM: failures travel as HRESULTs, and no exception crosses a method.
#pragma once

#include "plugin/platform/win32.h"

#include <qv/types.h>

#include <cstdint>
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

/// The one mapping from a library's status to an HRESULT. The face library's negative codes are unexpected too.
constexpr HRESULT qv_status_to_hresult(std::int32_t status)
{
    // Bad data and a state that is not ready keep the status in the code's low bits.
    constexpr HRESULT kLibraryFailure = static_cast<HRESULT>(0x80040100);
    switch (status) {
    case QV_OK:
        return S_OK;
    case QV_ERR_GENERAL:
        return E_FAIL;
    case QV_ERR_NO_MEMORY:
        return E_OUTOFMEMORY;
    case QV_ERR_DATA:
    case QV_ERR_NOT_READY:
        return kLibraryFailure | status;
    case QV_ERR_ARGUMENT:
        return E_INVALIDARG;
    default:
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
