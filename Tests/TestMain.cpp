// Entry of every test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Qt Multimedia's sound-server thread can still deliver a stream callback while its global
    // engine is torn down among the static destructors; a test that played a sound must not
    // turn into a crash after every test has passed.
    std::fflush(nullptr);
    std::_Exit(result);
}
