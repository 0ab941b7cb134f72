// A 2D affine transform of six floats mapping (x, y) to (a*x + b*y + tx, c*x + d*y + ty).
// Every operation right-multiplies, so Translate, Rotate, Scale applied in that order
// scale a point first, then rotate it, then move it.
#pragma once

namespace velmora {

class CMatrix2D {
 public:
  // Float machine epsilon: snaps tiny values to zero and bounds equality.
  static constexpr double kTolerance = 1.1920928955078125e-07;

  CMatrix2D() = default;
  CMatrix2D(const CMatrix2D& m) = default;
  CMatrix2D(const CMatrix2D& m, bool invert);
  CMatrix2D& operator=(const CMatrix2D& m) = default;
  virtual ~CMatrix2D() = default;

  void Translate(float x, float y);
  void Scale(float sx, float sy);
  void Rotate(float radians);
  void Clean();
  // Leaves a singular matrix unchanged.
  void Invert();
  void Transform(float x, float y, float& outX, float& outY) const;

  bool operator==(const CMatrix2D& m) const { return Equals(m, false); }
  bool operator!=(const CMatrix2D& m) const { return !Equals(m, false); }
  bool Equals(const CMatrix2D& m, bool linearOnly) const;
  // The 2x2 part is not exactly the identity.
  bool HasScaleOrRotation() const { return a != 1 || b != 0 || c != 0 || d != 1; }

  float a = 1, b = 0, tx = 0;
  float c = 0, d = 1, ty = 0;
};

}  // namespace velmora
