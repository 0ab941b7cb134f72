/*
 * Updates the six entries of the affine matrix in place, then snaps entries near zero to exactly
 * zero. Translate, Scale and Rotate right-multiply by the elementary matrix, so a new step applies
 * to points before the existing ones. Invert replaces the matrix with its inverse unless the
 * determinant is exactly zero.
 */
#include "classes/geometry/cmatrix2d.h"

#include <cmath>
#include <initializer_list>

namespace velmora {
namespace {

// The bound is absolute: for values of 1 or more only equal floats pass, since their spacing is at
// least the tolerance.
bool Near(float x, float y) {
  return std::fabs(x - y) < CMatrix2D::kTolerance;
}

void Snap(float& value) {
  if (std::fabs(value) < CMatrix2D::kTolerance) value = 0.0f;
}

}  // namespace

CMatrix2D::CMatrix2D(const CMatrix2D& m, bool invert) : CMatrix2D(m) {
  if (invert) Invert();
}

void CMatrix2D::Translate(float x, float y) {
  // The offset moves by the linear part applied to (x, y): with a scale of 2, Translate(3, 0) adds
  // 6 to tx.
  tx += a * x + b * y;
  ty += c * x + d * y;
  Clean();
}

void CMatrix2D::Scale(float sx, float sy) {
  a *= sx;
  b *= sy;
  c *= sx;
  d *= sy;
  Clean();
}

void CMatrix2D::Rotate(float radians) {
  // Right-multiplies by [[cos, -sin], [sin, cos]]. The old values are copied because each new
  // entry reads two of them.
  float s = std::sin(radians);
  float k = std::cos(radians);
  float a0 = a, b0 = b, c0 = c, d0 = d;
  a = a0 * k + b0 * s;
  b = b0 * k - a0 * s;
  c = c0 * k + d0 * s;
  d = d0 * k - c0 * s;
  Clean();
}

void CMatrix2D::Clean() {
  for (float* value : {&a, &b, &tx, &c, &d, &ty}) Snap(*value);
}

void CMatrix2D::Invert() {
  float det = a * d - b * c;
  // Only an exact zero is skipped; a nearly singular matrix is still inverted.
  if (det == 0.0f) return;
  float i = 1.0f / det;
  float a0 = a, b0 = b, tx0 = tx, c0 = c, d0 = d, ty0 = ty;
  // The new offset is minus the inverse linear part applied to the old offset.
  tx = (b0 * ty0 - tx0 * d0) * i;
  ty = (tx0 * c0 - a0 * ty0) * i;
  b = -b0 * i;
  c = -c0 * i;
  a = d0 * i;
  d = a0 * i;
  Clean();
}

void CMatrix2D::Transform(float x, float y, float& outX, float& outY) const {
  outX = a * x + b * y + tx;
  outY = c * x + d * y + ty;
}

bool CMatrix2D::Equals(const CMatrix2D& m, bool linearOnly) const {
  bool linear = Near(a, m.a) && Near(b, m.b) && Near(c, m.c) && Near(d, m.d);
  return linearOnly ? linear : linear && Near(tx, m.tx) && Near(ty, m.ty);
}

}  // namespace velmora
