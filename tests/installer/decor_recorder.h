#pragma once
// A canvas that records what a paint step asks of it, in order, and answers text measurements with a fixed
// extent, so that a test can pin origins and polygons for a caption of known size.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <vector>

#include "Canvas.h"

namespace decortest {

struct Op {
  enum Kind { Pen, Brush, BrushClear, Fill, Polygon, Font, Text } kind;
  QColor color;                  // Brush, Text
  QRect rect;                    // Fill: left, top, right - left, bottom - top as given
  std::array<QPoint, 4> points;  // Polygon
  QPoint origin;                 // Text
  int angle = 0;                 // Text
  QString text;                  // Text
  QFont font;                    // Font
};

class Recorder : public decor::TCanvas {
 public:
  explicit Recorder(QSize extent = {}) : extent_(extent) {}
  void setPenSolidCopy() override { ops.push_back({Op::Pen, {}, {}, {}, {}, 0, {}, {}}); }
  void setBrushColor(const QColor& c) override { ops.push_back({Op::Brush, c, {}, {}, {}, 0, {}, {}}); }
  void setBrushClear() override { ops.push_back({Op::BrushClear, {}, {}, {}, {}, 0, {}, {}}); }
  void fillRect(int l, int t, int r, int b) override {
    ops.push_back({Op::Fill, {}, QRect(l, t, r - l, b - t), {}, {}, 0, {}, {}});
  }
  void polygon(const std::array<QPoint, 4>& p) override {
    ops.push_back({Op::Polygon, {}, {}, p, {}, 0, {}, {}});
  }
  void setFont(const QFont& f) override { ops.push_back({Op::Font, {}, {}, {}, {}, 0, {}, f}); }
  QSize textExtent(const QString&) override { return extent_; }
  void textOut(int x, int y, int angle, const QColor& c, const QString& t) override {
    ops.push_back({Op::Text, c, {}, {}, QPoint(x, y), angle, t, {}});
  }

  std::vector<Op> of(Op::Kind k) const {
    std::vector<Op> out;
    for (const auto& op : ops)
      if (op.kind == k) out.push_back(op);
    return out;
  }

  std::vector<Op> ops;

 private:
  QSize extent_;
};

}  // namespace decortest
