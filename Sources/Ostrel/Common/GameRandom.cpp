/*
 * Scales a draw to an index and clamps it: 0.75 of 4 gives 3, and so would a u of 1.0.
 */
#include "Common/GameRandom.h"

int GameRandom::choice(double u, int n)
{
    if (n <= 0)
        return 0;
    const int index = int(u * n);
    return index < 0 ? 0 : (index >= n ? n - 1 : index);
}
