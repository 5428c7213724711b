#ifndef TRAILWALKER_H
#define TRAILWALKER_H

#include <QPoint>
#include <QVector>

class QImage;

// One trail: single pixels that fall one or two rows per frame, drifting at most one column
// sideways, and are all repainted in a fresh random red every frame so the trail flickers.
// The image belongs to the owner, who clears it before every frame.
class TrailWalker
{
public:
    explicit TrailWalker(QImage *image);

    // Starts a new trail of one point on row y at a random column.
    void reset(const int &y);
    // One frame: restarts the trail once it has reached the bottom, otherwise paints it and
    // adds the next point.
    void grow();

private:
    void paint();
    void step(const QPoint &head);

    QImage *pImage;
    QVector<QPoint> points;

    friend class tst_TrailWalker;
    friend class tst_QtKelvra;
};

#endif
