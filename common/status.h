// The boundary between C++ and the exported C functions: no exception crosses it.
#pragma once

#include <qv/types.h>

#include <exception>
#include <new>

namespace qv {

/// Thrown where a failure cannot be returned, as in a constructor.
class Error : public std::exception {
public:
    explicit Error(qv_status status) : status_(status) {}

    qv_status status() const { return status_; }
    const char* what() const noexcept override;

private:
    qv_status status_;
};

/// Runs the body of an exported function and turns an exception into a status.
template <typename Body>
qv_status guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const Error& error) {
        return error.status();
    } catch (const std::bad_alloc&) {
        return QV_ERR_NO_MEMORY;
    } catch (...) {
        return QV_ERR_GENERAL;
    }
}

/// The same for a function that reports failure in another way, such as a null handle.
template <typename Result, typename Body>
auto guardedOr(Result failure, Body&& body) noexcept -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace qv
