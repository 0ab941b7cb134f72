// Text input through the input method, drawn into a message text layer.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmora {

class CTextLayer;

class IIme {
 public:
  using ChangeCallback = std::function<void(const std::string&)>;
  using EnterCallback = std::function<void()>;

  virtual ~IIme() = default;
  // Starts input into the layer with the text; false.
  virtual bool Attach(std::shared_ptr<CTextLayer> layer, const std::string& text) = 0;
  virtual std::string GetText() const = 0;
  virtual void SetOnChange(ChangeCallback callback) = 0;
  virtual void SetOnEnter(EnterCallback callback) = 0;
};

}  // namespace velmora
