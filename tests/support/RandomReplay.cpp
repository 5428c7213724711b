/*
 * Records the draws, then reseeds so the same sequence repeats.
 */
#include "RandomReplay.h"

#include <QtGlobal>

QVector<int> drawsAfter(unsigned seed, int count)
{
    qsrand(seed);
    QVector<int> values;
    for (int i = 0; i < count; ++i)
        values.append(qrand());
    qsrand(seed);
    return values;
}
