// The blend kernels over vectors of pixels, written once over an instruction-set
// traits class `I` and compiled once per instruction set (blendrows_sse2.cpp,
// blendrows_avx2.cpp). Include this only there, after the traits: everything here has
// internal linkage, so that no function compiled for one instruction set is ever
// linked in place of another's.
//
// Colour bytes are widened to 16-bit lanes. Every formula is rewritten so that each
// intermediate value fits 16 bits unsigned, or wraps modulo 2^16 to an exact final
// value: d + ((x * a) >> 8) with the arithmetic shift equals ((d << 8) + x * a) >> 8
// whenever the result lies in 0..255, because the sum is then d * (256 - a) + r * a
// for some r in 0..255. Saturation is the unsigned pack. The tail of a row that fills
// no whole vector goes through the reference kernel, which is the definition.
#pragma once

namespace velmora {
namespace {

// The colour channels of one vector half: widened target, source and source alpha.
template <typename I>
struct Lanes {
  typename I::V d;
  typename I::V s;
  typename I::V a;
};

template <typename I>
struct NormalArgbOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V) {
    return I::Shr8(I::Add(I::Shl8(p.d), I::Mul(I::Sub(p.s, p.d), p.a)));
  }
};

template <typename I>
struct NormalArgbFadeOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V m) {
    const auto d8 = I::Shl8(p.d);
    const auto faded = I::Shr8(I::Add(d8, I::Mul(I::Sub(p.s, p.d), m)));
    return I::Shr8(I::Add(d8, I::Mul(I::Sub(faded, p.d), p.a)));
  }
};

template <typename I>
struct NormalRgbFadeOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V m) {
    return I::Shr8(I::Add(I::Shl8(p.d), I::Mul(I::Sub(p.s, p.d), m)));
  }
};

template <typename I>
struct AddArgbOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V) {
    return I::Add(p.d, I::Shr8(I::Mul(p.s, p.a)));
  }
};

template <typename I>
struct AddArgbFadeOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V m) {
    return I::Add(p.d, I::Shr8(I::Mul(I::Shr8(I::Mul(m, p.s)), p.a)));
  }
};

template <typename I>
struct AddRgbFadeOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V m) {
    return I::Add(p.d, I::Shr8(I::Mul(m, p.s)));
  }
};

template <typename I>
struct MultiplyArgbOp {
  static constexpr bool kZeroWeightKeepsTarget = false;
  static typename I::V Apply(const Lanes<I>& p, typename I::V) {
    const auto k255 = I::Set16(255);
    const auto k = I::Shr8(I::Mul(I::Sub(k255, p.s), p.a));
    return I::Shr8(I::Mul(p.d, I::Sub(k255, k)));
  }
};

template <typename I>
struct MultiplyArgbFadeOp {
  static constexpr bool kZeroWeightKeepsTarget = false;
  static typename I::V Apply(const Lanes<I>& p, typename I::V m) {
    const auto k255 = I::Set16(255);
    const auto k = I::Shr8(I::Mul(I::Shr8(I::Mul(I::Sub(k255, p.s), m)), p.a));
    return I::Shr8(I::Mul(p.d, I::Sub(k255, k)));
  }
};

template <typename I>
struct MultiplyRgbOp {
  static constexpr bool kZeroWeightKeepsTarget = false;
  static typename I::V Apply(const Lanes<I>& p, typename I::V) { return I::Shr8(I::Mul(p.d, p.s)); }
};

template <typename I>
struct MultiplyRgbFadeOp {
  static constexpr bool kZeroWeightKeepsTarget = false;
  static typename I::V Apply(const Lanes<I>& p, typename I::V m) {
    const auto k255 = I::Set16(255);
    return I::Shr8(I::Mul(p.d, I::Sub(k255, I::Shr8(I::Mul(m, I::Sub(k255, p.s))))));
  }
};

// Screen: d + x - ((x * d) >> 8) for the source part x.
template <typename I>
typename I::V Screen(typename I::V d, typename I::V x) {
  return I::Sub(I::Add(d, x), I::Shr8(I::Mul(x, d)));
}

template <typename I>
struct ScreenArgbOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V) {
    return Screen<I>(p.d, I::Shr8(I::Mul(p.s, p.a)));
  }
};

template <typename I>
struct ScreenArgbFadeOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V m) {
    return Screen<I>(p.d, I::Shr8(I::Mul(I::Shr8(I::Mul(m, p.s)), p.a)));
  }
};

template <typename I>
struct ScreenRgbOp {
  static constexpr bool kZeroWeightKeepsTarget = false;
  static typename I::V Apply(const Lanes<I>& p, typename I::V) { return Screen<I>(p.d, p.s); }
};

template <typename I>
struct ScreenRgbFadeOp {
  static constexpr bool kZeroWeightKeepsTarget = true;
  static typename I::V Apply(const Lanes<I>& p, typename I::V m) {
    return Screen<I>(p.d, I::Shr8(I::Mul(m, p.s)));
  }
};

// How a kernel treats whole pixels besides its colour formula.
enum PixelRule {
  kEveryPixel = 0,
  // A pixel with source alpha 0 stays as it is.
  kSkipClear = 1,
  // A pixel whose colour is the key stays as it is.
  kSkipKey = 2,
};

template <typename I, template <typename> class Op, int rule>
void BlendRows(uint8_t* target, const uint8_t* source, int32_t width, int32_t alpha, uint32_t colorKey,
               BlendRow reference) {
  using V = typename I::V;
  const V alphaBytes = I::Set32(0xFF000000u);
  const V colourBytes = I::Set32(0x00FFFFFFu);
  const V key = I::Set32(colorKey & 0x00FFFFFFu);
  const V zero = I::Zero();
  constexpr bool weightsKeepAlpha = Op<I>::kZeroWeightKeepsTarget;
  // 16-bit lanes: 0xFFFF in the colour lanes, 0 in the alpha lanes.
  const V colourLanes = I::Set64(0x0000FFFFFFFFFFFFull);
  const V m = weightsKeepAlpha ? I::And(I::Set16(alpha), colourLanes) : I::Set16(alpha);
  int32_t i = 0;
  for (; i + I::kPixels <= width; i += I::kPixels, target += 4 * I::kPixels, source += 4 * I::kPixels) {
    const V d = I::Load(target);
    const V s = I::Load(source);
    V untouched = zero;
    if (rule == kSkipClear) {
      // A run of clear pixels is common (around every character) and costs a test.
      if (I::NoneSet(s, alphaBytes)) continue;
      // Where zero weights keep the target anyway, no pixel needs picking out.
      if (!weightsKeepAlpha) untouched = I::CmpEq32(I::And(s, alphaBytes), zero);
    } else if (rule == kSkipKey) {
      untouched = I::CmpEq32(I::And(s, colourBytes), key);
      if (I::AllSet(untouched)) continue;
    }
    const V sLo = I::WidenLo(s);
    const V sHi = I::WidenHi(s);
    V aLo = I::BroadcastAlpha(sLo);
    V aHi = I::BroadcastAlpha(sHi);
    if (weightsKeepAlpha) {
      aLo = I::And(aLo, colourLanes);
      aHi = I::And(aHi, colourLanes);
    }
    const Lanes<I> lo{I::WidenLo(d), sLo, aLo};
    const Lanes<I> hi{I::WidenHi(d), sHi, aHi};
    V blended = I::Narrow(Op<I>::Apply(lo, m), Op<I>::Apply(hi, m));
    if (!weightsKeepAlpha) blended = I::Select(alphaBytes, d, blended);
    if (rule == kSkipKey || (rule == kSkipClear && !weightsKeepAlpha))
      blended = I::Select(untouched, d, blended);
    I::Store(target, blended);
  }
  if (i < width) reference(target, source, width - i, alpha, colorKey);
}

// Colour key without fading: the source colour where it is not the key.
template <typename I>
struct CopyOp {
  static constexpr bool kZeroWeightKeepsTarget = false;
  static typename I::V Apply(const Lanes<I>& p, typename I::V) { return p.s; }
};

template <typename I>
void AddRgbRows(uint8_t* target, const uint8_t* source, int32_t width, int32_t alpha, uint32_t colorKey,
                BlendRow reference) {
  using V = typename I::V;
  const V alphaBytes = I::Set32(0xFF000000u);
  int32_t i = 0;
  for (; i + I::kPixels <= width; i += I::kPixels, target += 4 * I::kPixels, source += 4 * I::kPixels) {
    const V d = I::Load(target);
    I::Store(target, I::Select(alphaBytes, d, I::AddSaturated(d, I::Load(source))));
  }
  if (i < width) reference(target, source, width - i, alpha, colorKey);
}

template <typename I, template <typename> class Op, int rule, BlendKernel kernel>
void Row(uint8_t* target, const uint8_t* source, int32_t width, int32_t alpha, uint32_t colorKey) {
  BlendRows<I, Op, rule>(target, source, width, alpha, colorKey, ReferenceBlendRows()[kernel]);
}

template <typename I>
void AddRgbRow(uint8_t* target, const uint8_t* source, int32_t width, int32_t alpha, uint32_t colorKey) {
  AddRgbRows<I>(target, source, width, alpha, colorKey, ReferenceBlendRows()[BlendKernel::kAddRgb]);
}

template <typename I>
BlendRowSet MakeBlendRowSet(const char* name) {
  using K = BlendKernel;
  return BlendRowSet{
      name,
      {Row<I, NormalArgbOp, kSkipClear, K::kNormalArgb>,
       Row<I, NormalArgbFadeOp, kSkipClear, K::kNormalArgbFade>,
       Row<I, NormalRgbFadeOp, kEveryPixel, K::kNormalRgbFade>, Row<I, AddArgbOp, kSkipClear, K::kAddArgb>,
       Row<I, AddArgbFadeOp, kSkipClear, K::kAddArgbFade>, AddRgbRow<I>,
       Row<I, AddRgbFadeOp, kEveryPixel, K::kAddRgbFade>,
       Row<I, MultiplyArgbOp, kSkipClear, K::kMultiplyArgb>,
       Row<I, MultiplyArgbFadeOp, kSkipClear, K::kMultiplyArgbFade>,
       Row<I, MultiplyRgbOp, kEveryPixel, K::kMultiplyRgb>,
       Row<I, MultiplyRgbFadeOp, kEveryPixel, K::kMultiplyRgbFade>, Row<I, CopyOp, kSkipKey, K::kColorKey>,
       Row<I, NormalRgbFadeOp, kSkipKey, K::kColorKeyFade>, Row<I, ScreenArgbOp, kSkipClear, K::kScreenArgb>,
       Row<I, ScreenArgbFadeOp, kSkipClear, K::kScreenArgbFade>,
       Row<I, ScreenRgbOp, kEveryPixel, K::kScreenRgb>,
       Row<I, ScreenRgbFadeOp, kEveryPixel, K::kScreenRgbFade>}};
}

}  // namespace
}  // namespace velmora
