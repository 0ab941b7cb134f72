/*
 * Checks CRect's construction and setters, CPoint copying, and CMatrix2D's transform, composition,
 * rotation, inversion and tolerant equality against values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "classes/geometry/cmatrix2d.h"
#include "classes/geometry/cpoint.h"
#include "classes/geometry/crect.h"

namespace velmora {
namespace {

// Checks all six accessors together, so a setter that moves one edge without updating the width,
// or the reverse, is caught; right and bottom are inclusive, as in 10 + 5 − 1 = 14.
void ExpectRect(const CRect& r, int x, int y, int width, int height, int right, int bottom) {
  EXPECT_EQ(r.GetX(), x);
  EXPECT_EQ(r.GetY(), y);
  EXPECT_EQ(r.GetWidth(), width);
  EXPECT_EQ(r.GetHeight(), height);
  EXPECT_EQ(r.GetRight(), right);
  EXPECT_EQ(r.GetBottom(), bottom);
}

TEST(CRect, ConstructsFromSizeOrCorners) {
  ExpectRect(CRect(10, 20, 5, 6, true), 10, 20, 5, 6, 14, 25);
  ExpectRect(CRect(10, 20, 14, 25, false), 10, 20, 5, 6, 14, 25);
  ExpectRect(CRect(), 0, 0, 0, 0, 0, 0);
}

TEST(CRect, SettersKeepTheValuesConsistent) {
  CRect r(10, 20, 5, 6, true);
  // With true the rectangle moves and keeps its width, to 0..4; without it the right edge stays at
  // 14 and the width grows to 15.
  r.SetLeft(0, true);
  ExpectRect(r, 0, 20, 5, 6, 4, 25);

  r = CRect(10, 20, 5, 6, true);
  r.SetLeft(0);
  ExpectRect(r, 0, 20, 15, 6, 14, 25);

  r = CRect(10, 20, 5, 6, true);
  r.SetRight(20, true);
  ExpectRect(r, 16, 20, 5, 6, 20, 25);

  r = CRect(10, 20, 5, 6, true);
  r.SetRight(20);
  ExpectRect(r, 10, 20, 11, 6, 20, 25);

  r = CRect(10, 20, 5, 6, true);
  // SetTop(0, true) moves the rectangle to rows 0..5, SetBottom(10) keeps the top so the height
  // becomes 11, and SetBottom(30, true) moves it to keep that height: 30 − 11 + 1 = 20.
  r.SetTop(0, true);
  r.SetBottom(10);
  ExpectRect(r, 10, 0, 5, 11, 14, 10);
  r.SetBottom(30, true);
  ExpectRect(r, 10, 20, 5, 11, 14, 30);

  r = CRect(10, 20, 5, 6, true);
  // A zero width puts the right edge at x − 1, here 9, and gives an area of 0.
  r.SetWidth(0);
  r.SetHeight(3);
  ExpectRect(r, 10, 20, 0, 3, 9, 22);
  EXPECT_EQ(r.GetArea(), 0);
}

TEST(CPoint, HoldsAPoint) {
  CPoint p(3, 4);
  p.SetX(5);
  CPoint q = p;
  EXPECT_EQ(q.GetX(), 5);
  EXPECT_EQ(q.GetY(), 4);
}

TEST(CMatrix2D, IdentityAndComposition) {
  CMatrix2D m;
  float x, y;
  m.Transform(3, 4, x, y);
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(y, 4);

  // Translate, then scale: the point is scaled first and then moved.
  m.Translate(10, 20);
  m.Scale(2, 3);
  // 1 × 2 + 10 = 12 and 1 × 3 + 20 = 23.
  m.Transform(1, 1, x, y);
  EXPECT_FLOAT_EQ(x, 12);
  EXPECT_FLOAT_EQ(y, 23);
}

TEST(CMatrix2D, RotationSnapsTinyValues) {
  CMatrix2D m;
  // cos(pi/2) in float is a tiny nonzero value; the exact zeros expected in a and d show that
  // Rotate snaps it.
  m.Rotate(static_cast<float>(M_PI / 2));
  EXPECT_EQ(m.a, 0.0f);
  EXPECT_EQ(m.d, 0.0f);
  EXPECT_FLOAT_EQ(m.b, -1);
  EXPECT_FLOAT_EQ(m.c, 1);
  float x, y;
  m.Transform(1, 0, x, y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_FLOAT_EQ(y, 1);
}

TEST(CMatrix2D, Inversion) {
  CMatrix2D moved;
  moved.Translate(5, 7);
  CMatrix2D inverse(moved, true);
  EXPECT_FLOAT_EQ(inverse.tx, -5);
  EXPECT_FLOAT_EQ(inverse.ty, -7);

  // With a and b both zero the determinant is zero; Invert leaves every field as it was, including
  // a tx below the snapping tolerance.
  CMatrix2D singular;
  singular.a = 0;
  singular.b = 0;
  singular.tx = 1e-9f;  // below the tolerance, and still not snapped
  CMatrix2D copy = singular;
  singular.Invert();
  EXPECT_EQ(singular.tx, 1e-9f);
  EXPECT_EQ(singular.a, copy.a);
  EXPECT_EQ(singular.d, copy.d);

  CMatrix2D scaled;
  scaled.Scale(2, 4);
  scaled.Translate(3, 1);
  CMatrix2D back(scaled, true);
  float x, y, bx, by;
  scaled.Transform(5, 6, x, y);
  back.Transform(x, y, bx, by);
  EXPECT_NEAR(bx, 5, 1e-5);
  EXPECT_NEAR(by, 6, 1e-5);
}

TEST(CMatrix2D, EqualityWithinTheTolerance) {
  CMatrix2D m, n;
  n.tx = 1e-8f;
  EXPECT_TRUE(m == n);
  n.tx = 1e-6f;
  EXPECT_TRUE(m != n);
  n.tx = 100;
  n.ty = -3;
  // With true the translation is left out of the comparison, so tx 100 and ty −3 still count as
  // equal.
  EXPECT_TRUE(m.Equals(n, true));
  EXPECT_FALSE(m.Equals(n, false));
}

TEST(CMatrix2D, TransformNeverSnaps) {
  CMatrix2D m;
  m.tx = 1e-9f;
  float x, y;
  m.Transform(0, 0, x, y);
  EXPECT_EQ(x, 1e-9f);
}

}  // namespace
}  // namespace velmora
