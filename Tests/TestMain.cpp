// Entry of every test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The cues' sound-server connection lives as long as the process, and its thread can still
    // run a stream callback while the static destructors tear the rest down; a test that played
    // a sound must not turn into a crash after every test has passed.
    std::fflush(nullptr);
    std::_Exit(result);
}
