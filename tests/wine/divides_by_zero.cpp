// A test whose body ends by an exception that nothing handles, as a fault of the project's own would. It is no test of
// the suite: unhandled_exception_test.sh runs it, and sees that it fails at once, named with its exception.
#include <gtest/gtest.h>

namespace {

TEST(Wine, DividesByZero)
{
    // Read at run time, so that the compiler can neither fold the division nor turn it into a comparison.
    volatile int dividend = 1;
    volatile int divisor = 0;
    const int quotient = dividend / divisor;
    EXPECT_EQ(quotient, 0);
}

} // namespace
