/*
 * Runs a curve editor on a plain frame. An event filter on the plot frame sends its paint, mouse
 * and key events to handlers that turn widget pixels into curve coordinates through
 * FEditor.MouseToPoint, pass them to the CurveEditor, refresh the floating read-out label and
 * repaint. Painting draws a grid, the axes through (16, 271), the curve as a polyline of FEditor's
 * values, a dot per node and a ring round the selected node. The chosen node's read-out is placed
 * by searching a 3-pixel lattice for the nearest box that neither the curve nor an axis crosses.
 * FEditor is the state every handler reads or changes before calling update().
 */
#include "app/dialogs/frmgraph.h"

#include "ui_frmgraph.h"

#include <QEnterEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

// The axes through the plot's origin (16, 271).
const QLineF kXAxis(2, 271, 536, 271);
const QLineF kYAxis(16, 8, 16, 284);

// The drawn line (two pixels wide) passes through `box`.
bool crosses(const QPolygonF &line, const QRect &box)
{
    // The box grows by 2 pixels on each side so the 2-pixel pen counts: a line that only grazes
    // the box's edge still crosses it.
    const QRectF r = QRectF(box).adjusted(-2, -2, 2, 2);
    const QLineF edges[] = {{r.topLeft(), r.topRight()},
                            {r.topRight(), r.bottomRight()},
                            {r.bottomRight(), r.bottomLeft()},
                            {r.bottomLeft(), r.topLeft()}};
    // A vertex inside the box counts, and each segment from the previous vertex is tested against
    // all four edges, which catches a segment that passes through with no vertex inside.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (r.contains(line[i]))
            return true;
        for (const QLineF &edge : edges)
            if (i > 0 && QLineF(line[i - 1], line[i]).intersects(edge) == QLineF::BoundedIntersection)
                return true;
    }
    return false;
}

} // namespace

TfrmGraph::TfrmGraph(QWidget *owner) : QDialog(owner), ui(new Ui::TfrmGraph)
{
    ui->setupUi(this);
    setFixedSize(730, 450);
    // A plain shadow behind the plot: a blurred graphics effect costs more than the whole
    // window to show.
    auto *shadow = new QFrame(ui->GroupBox1);
    // The shadow sits 2 pixels right and below Panel2, and stackUnder keeps it beneath the panel.
    shadow->setGeometry(ui->Panel2->geometry().translated(2, 2));
    shadow->setAutoFillBackground(true);
    shadow->setPalette(QPalette(QColor(90, 90, 90)));
    shadow->stackUnder(ui->Panel2);
    ui->PlotGrid1->setAutoFillBackground(true);
    ui->PlotGrid1->setPalette(QPalette(Qt::white));
    // From here on, eventFilter paints PlotGrid1 and handles its input.
    ui->PlotGrid1->installEventFilter(this);
    // The plot takes the keys; Enter goes to Ok, never to Initialize.
    ui->PlotGrid1->setFocus();
    // The read-out trails the cursor, so it must let presses and moves through to the plot beneath
    // it.
    ui->Label65->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(ui->btnInit, &QPushButton::clicked, this, &TfrmGraph::btnInitClick);
    // Ok ends the dialog with 1 and Cancel with 2.
    connect(ui->btnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

TfrmGraph::~TfrmGraph()
{
    delete ui;
}

bool TfrmGraph::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->PlotGrid1)
        return QDialog::eventFilter(watched, event);
    // Paint and mouse events are consumed; Enter and Leave return false so default handling goes
    // on; a key returns what PlotGrid1KeyDown reports, so keys it does not take reach the dialog.
    switch (event->type()) {
    case QEvent::Paint: {
        // A painter on the frame may only be opened inside the frame's own paint event, which is
        // why painting runs through the filter.
        QPainter canvas(ui->PlotGrid1);
        PlotGrid1Paint(canvas);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        PlotGrid1MouseDown(e->button(), e->position().x(), e->position().y());
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        PlotGrid1MouseMove(e->position().x(), e->position().y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        PlotGrid1MouseUp();
        return true;
    case QEvent::KeyPress:
        return PlotGrid1KeyDown(static_cast<QKeyEvent *>(event)->key());
    case QEvent::Enter:
        PlotGrid1MouseEnter();
        return false;
    case QEvent::Leave:
        PlotGrid1MouseLeave();
        return false;
    default:
        return false;
    }
}

void TfrmGraph::showReadOut(double X, double Y, bool moving)
{
    int x = 0;
    int y = 0;
    // X and Y are frame pixels; the editor needs the frame height to turn them into curve
    // coordinates.
    FEditor.MouseToPoint(X, Y, ui->PlotGrid1->height(), &x, &y);
    ui->Label65->setText(FEditor.ReadOut(x, y, moving));
    ui->Label65->adjustSize();
}

void TfrmGraph::PlotGrid1MouseDown(Qt::MouseButton button, double X, double Y)
{
    int x = 0;
    int y = 0;
    FEditor.MouseToPoint(X, Y, ui->PlotGrid1->height(), &x, &y);
    if (button == Qt::LeftButton)
        FEditor.LeftDown(x, y);
    else if (button == Qt::RightButton)
        FEditor.RightDown(x, y);
    else
        FEditor.OtherDown();
    showReadOut(X, Y, false);
    ui->PlotGrid1->update();
}

void TfrmGraph::PlotGrid1MouseMove(double X, double Y)
{
    // The label goes 5 pixels right of the cursor, or 95 pixels left of it past X = 440 so it
    // stays inside the plot: X = 500 puts it at 405.
    ui->Label65->move(int(X > 440 ? X - 95 : X + 5), int(Y - 8));
    int x = 0;
    int y = 0;
    FEditor.MouseToPoint(X, Y, ui->PlotGrid1->height(), &x, &y);
    FEditor.MouseMove(x, y);
    showReadOut(X, Y, true);
    ui->PlotGrid1->update();
}

bool TfrmGraph::PlotGrid1KeyDown(int key)
{
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Tab steps forward and Backtab back; when ChooseNode declines, the label hides and the
        // key is not taken, so the focus moves on.
        const bool chosen = FEditor.ChooseNode(key == Qt::Key_Tab ? 1 : -1);
        if (chosen)
            showChosenNode();
        else
            ui->Label65->hide();
        ui->PlotGrid1->update();
        return chosen;
    }
    const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    // Up is +1 because curve values grow upward while screen y grows downward (a value v is drawn
    // at 271 - v).
    const int dy = key == Qt::Key_Down ? -1 : key == Qt::Key_Up ? 1 : 0;
    if (dx == 0 && dy == 0)
        return false; // Enter, Escape and the rest go to the window
    FEditor.KeyStep(dx, dy);
    if (FEditor.HasSelection())
        showChosenNode();
    ui->PlotGrid1->update();
    return true;
}

void TfrmGraph::showChosenNode()
{
    // FNodes holds positions into FValues; the node's pixel is (16 + x * FXScale, 271 - value),
    // e.g. x = 10, FXScale = 2, value 50 gives (36, 221).
    const int x = FEditor.FNodes[size_t(FEditor.FSelectedNode)];
    ui->Label65->setText(FEditor.NodeReadOut());
    ui->Label65->adjustSize();
    const QPointF node(16 + double(x) * double(FEditor.FXScale), 271 - FEditor.FValues[size_t(x)]);
    ui->Label65->move(readOutPlace(ui->Label65->size(), node));
    ui->Label65->show();
}

QPolygonF TfrmGraph::curveLine() const
{
    const CurveEditor &e = FEditor;
    // The curve runs from position 0 to the last node's position, one vertex per value, so
    // FNodeCount must be at least 1.
    const int last = e.FNodes[size_t(e.FNodeCount - 1)];
    QPolygonF line;
    line.reserve(last + 1);
    for (int i = 0; i <= last; ++i)
        line.append(QPointF(16 + double(i) * e.FXScale, 271 - e.FValues[size_t(i)]));
    return line;
}

QPoint TfrmGraph::readOutPlace(const QSize &size, const QPointF &node) const
{
    // The place nearest to the node, clear of its ring, inside the plot, that neither the
    // curve nor an axis passes through. A curve never falls, so above and left of a node
    // there is always room unless an edge of the plot is near.
    const QRect plot = ui->PlotGrid1->rect();
    const QPolygonF lines[] = {curveLine(), QPolygonF{kXAxis.p1(), kXAxis.p2()},
                               QPolygonF{kYAxis.p1(), kYAxis.p2()}};
    const auto clear = [&lines](const QRect &box) {
        return std::none_of(std::begin(lines), std::end(lines),
                            [&box](const QPolygonF &line) { return crosses(line, box); });
    };
    const auto distance = [&node](const QRect &box) {
        // Distance from the node to the nearest point of the box, zero when the node is inside:
        // box left 100 and node x 90 give dx = 10.
        const double dx = std::max({box.left() - node.x(), 0.0, node.x() - box.right()});
        const double dy = std::max({box.top() - node.y(), 0.0, node.y() - box.bottom()});
        return std::hypot(dx, dy);
    };
    constexpr double kRing = 8; // the ring around the chosen node stays uncovered
    std::vector<std::pair<double, QPoint>> places;
    // Candidate top-left corners every 3 pixels with the whole box inside the plot; boxes closer
    // than kRing to the node are dropped so the 6-pixel ring stays visible.
    for (int y = 0; y + size.height() <= plot.height(); y += 3)
        for (int x = 0; x + size.width() <= plot.width(); x += 3)
            if (const double d = distance(QRect(QPoint(x, y), size)); d >= kRing)
                places.emplace_back(d, QPoint(x, y));
    // After sorting by distance the first box that no line crosses wins.
    std::sort(places.begin(), places.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[d, at] : places)
        if (clear(QRect(at, size)))
            return at;
    // When every place is crossed, the nearest one is used anyway; a label larger than the plot
    // goes to (0, 0).
    return places.empty() ? QPoint() : places.front().second;
}

void TfrmGraph::PlotGrid1MouseUp()
{
    FEditor.MouseUp();
}

void TfrmGraph::PlotGrid1MouseEnter()
{
    // Crossing the plot's border ends any drag in progress before the read-out shows or hides.
    FEditor.MouseUp();
    ui->Label65->show();
}

void TfrmGraph::PlotGrid1MouseLeave()
{
    FEditor.MouseUp();
    ui->Label65->hide();
}

void TfrmGraph::btnInitClick()
{
    FEditor.Initialize();
    ui->PlotGrid1->update();
}

void TfrmGraph::PlotGrid1Paint(QPainter &canvas)
{
    const int w = ui->PlotGrid1->width();
    const int h = ui->PlotGrid1->height();
    // The grid: fine lines every 8 pixels, stronger ones every 64, both through the plot's
    // origin (16, 271), so the strong lines pass through the points the scale labels name.
    QList<QLine> fine;
    QList<QLine> strong;
    // Start at 16 % 8 = 0 and 271 % 8 = 7; a line is strong where its distance from the origin
    // divides by 64, e.g. x = 16, 80, 144 and y = 271, 207, 143.
    for (int x = 16 % 8; x <= w; x += 8)
        ((x - 16) % 64 ? fine : strong).append(QLine(x, 0, x, h));
    for (int y = 271 % 8; y <= h; y += 8)
        ((271 - y) % 64 ? fine : strong).append(QLine(0, y, w, y));
    canvas.setPen(QColor(232, 232, 232));
    canvas.drawLines(fine);
    canvas.setPen(QColor(200, 200, 200));
    canvas.drawLines(strong);

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(QColor(0xFF000000u), 2, Qt::SolidLine));
    canvas.drawLine(kXAxis);
    canvas.drawLine(kYAxis);

    const CurveEditor &e = FEditor;
    canvas.setPen(QPen(QColor(0xFFFF0000u), 2, Qt::SolidLine));
    canvas.drawPolyline(curveLine());

    // Nodes from the lock point on are drawn in another colour (curves only: a table's
    // bottom label reads "0%").
    const bool curveLabels = ui->yLabel9->text() != QLatin1String("0%");
    canvas.setPen(QPen(QColor(0xFF0000FFu), 2, Qt::SolidLine));
    for (int k = 0; k < e.FNodeCount; ++k) {
        const int pos = e.FNodes[size_t(k)];
        // The pen is not reset afterwards, so every node drawn after the first one at or past
        // LockPoint keeps the other colour.
        if (curveLabels && pos >= e.LockPoint())
            canvas.setPen(QPen(QColor(0xFF996700u), 2, Qt::SolidLine));
        const double X = 16 + double(pos) * e.FXScale;
        const int v = e.FValues[size_t(pos)];
        // A 2-by-2 dot centred on (X, 271 - v).
        canvas.drawEllipse(QRectF(QPointF(X - 1, 270 - v), QPointF(X + 1, 272 - v)));
    }
    // The node the arrow keys move is ringed.
    if (e.HasSelection()) {
        const int pos = e.FNodes[size_t(e.FSelectedNode)];
        const QPointF at(16 + double(pos) * e.FXScale, 271 - e.FValues[size_t(pos)]);
        canvas.setPen(QPen(QColor(0xFF0000FFu), 1.5, Qt::SolidLine));
        // Radius 6 stays inside the 8-pixel clearance readOutPlace keeps around the node.
        canvas.drawEllipse(at, 6, 6);
    }
    canvas.restore();
}
