#ifndef RANDOMREPLAY_H
#define RANDOMREPLAY_H

#include <QVector>

// The next `count` values of qrand() after qsrand(seed). The generator is left reseeded with
// `seed`, so the code under test receives exactly these values next.
QVector<int> drawsAfter(unsigned seed, int count);

#endif
