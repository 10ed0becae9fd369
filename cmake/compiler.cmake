# Language level, warnings, floating point and run-time checks, for every target.
set(CMAKE_C_STANDARD 11)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# No fused multiply-add and no x87: every build rounds alike.
add_compile_options(-ffp-contract=off -fno-math-errno)
if(WIN32)
    # Callers align the stack to 4 bytes only.
    add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0602)
    add_link_options(-static)
endif()

set(QV_CHECKS "none" CACHE STRING "Run-time checks: none, trap or sanitize")
if(NOT QV_CHECKS STREQUAL "none")
    set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1")
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
if(QV_CHECKS STREQUAL "trap")
    # COM objects of other modules carry no C++ type information, so vptr checks cannot work.
    add_compile_options(-fsanitize=undefined,float-cast-overflow -fno-sanitize=vptr -fsanitize-undefined-trap-on-error)
elseif(QV_CHECKS STREQUAL "sanitize")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra -Wshadow -Werror -Wno-missing-field-initializers)
