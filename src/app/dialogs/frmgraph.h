#pragma once
// The curve editor: a polyline through nodes, edited with the mouse on a drawn plot. The
// rules live in CurveEditor; this window feeds it the mouse and draws it.
#include "pages/curvemath.h"

#include <QDialog>
#include <QPolygonF>

class QPainter;

namespace Ui
{
class TfrmGraph;
}

class TfrmGraph : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGraph(QWidget *owner);
    ~TfrmGraph() override;

    void PlotGrid1MouseDown(Qt::MouseButton button, double X, double Y);
    void PlotGrid1MouseMove(double X, double Y);
    void PlotGrid1MouseUp();
    // Tab and Shift+Tab choose a node, the arrow keys move the chosen one; true when the key
    // was taken (Tab past the last node is not: the focus moves on).
    bool PlotGrid1KeyDown(int key);
    void PlotGrid1MouseEnter();
    void PlotGrid1MouseLeave();
    void PlotGrid1Paint(QPainter &canvas);
    void btnInitClick();

    CurveEditor FEditor;
    Ui::TfrmGraph *ui;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showReadOut(double X, double Y, bool moving);
    // The read-out of the chosen node, beside it and clear of the line.
    void showChosenNode();
    QPolygonF curveLine() const;
    QPoint readOutPlace(const QSize &size, const QPointF &node) const;
};
