// A text field over the game picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class ISurface;

class ITextField {
 public:
  using ChangeCallback = std::function<void(const std::string&)>;
  using EnterCallback = std::function<void()>;

  virtual ~ITextField() = default;
  // Creates the field, or moves an existing one, to the rectangle in window pixels; a
  // text that is not empty replaces the field's. True on failure.
  virtual bool Create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text) = 0;
  virtual int32_t GetX() const = 0;
  virtual int32_t GetY() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual std::string GetText() const = 0;
  virtual void SetOnChange(ChangeCallback callback) = 0;
  virtual void SetOnEnter(EnterCallback callback) = 0;

  // The field as it looks now, a 32-bit picture of its size that the engine shows at
  // its place over the game picture (this platform has no native controls); null
  // before the field exists. The version changes whenever the picture does.
  virtual ISurface* GetPicture() = 0;
  virtual uint32_t GetPictureVersion() const = 0;
};

}  // namespace velmora
