// The layer tween tags: lytween animates one property of a layer, of the root ("!")
// or of a message layer ("~name"); lytweendel brings a target's tweens to their ends;
// tweenset and /tweenset collect the lytween tags between them into one queue whose
// tweens run one after another.
//
// A tween holds its target weakly: a layer deleted while it moves is not kept alive
// by its tween (the node aborts its tweens when it dies). The replay record of a
// tween is the value at which it comes to rest, as a lyprop block; only endless
// tweens and deleting ones are recorded as themselves.
#include <functional>
#include <memory>
#include <string>

#include "classes/layer/transformreach.h"
#include "classes/tween/ctweenqueue.h"
#include "classes/tween/easing.h"
#include "classes/tween/tweenregistry.h"
#include "engine/cvelmora.h"
#include "engine/tags/boundeventblock.h"
#include "engine/tags/tagmessages.h"
#include "engine/tags/tagparams.h"
#include "engine/tags/weighedcopies.h"

namespace velmora {
namespace {

using PropertySetter = void (IDisplayObject::*)(int32_t);

// The setter of a tweened property, or null for a name that is none.
PropertySetter SetterOf(const std::string& param) {
  if (param == "left") return &IDisplayObject::SetX;
  if (param == "top") return &IDisplayObject::SetY;
  if (param == "alpha") return &IDisplayObject::SetAlpha;
  if (param == "xscale") return &IDisplayObject::SetXScale;
  if (param == "yscale") return &IDisplayObject::SetYScale;
  if (param == "rotate") return &IDisplayObject::SetRotate;
  return nullptr;
}

bool IsScale(const std::string& param) {
  return param == "xscale" || param == "yscale";
}

}  // namespace

void CVelmora::RememberTween(const LayerTarget& target, int32_t tween) {
  if (target.node) {
    target.node->AddTweenId(tween);
  } else if (target.object) {
    stage->messageLayerTweens[target.messageLayer].insert(tween);
  }
}

void CVelmora::TagLyTween(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  const LayerTarget target = FindLayerTarget(id);
  if (!target.object) {
    Log(2, kLayerMissingMessage, caret.file.c_str(), block.line, block.command.c_str(), id.c_str());
    return;
  }
  const std::string param = ParamText(block, "param");
  const PropertySetter setter = SetterOf(param);
  if (!setter) return;
  int32_t from = Atoi32(ParamText(block, "from"));
  int32_t to = Atoi32(ParamText(block, "to"));
  if (IsScale(param)) {
    from = PercentToFixed(from);
    to = PercentToFixed(to);
  }
  const int32_t ease = EaseIdByName(ParamText(block, "ease"));
  if (IsScale(param) || param == "rotate") {
    // The copies drawing keeps follow the tween over its whole course.
    TransformReach reach;
    TransformReach::Range& range = param == "xscale"   ? reach.xScale
                                   : param == "yscale" ? reach.yScale
                                                       : reach.angle;
    range = TweenedRange(ease, from, to);
    if (target.node) {
      if (TweenPastBudget(*this, block, target.node, id, reach)) return;
      target.node->WidenReach(reach);
    } else if (MessageTweenPastBudget(*this, block, target.messageLayer, target.object, reach)) {
      return;
    }
  }
  const int32_t duration = FindParam(block, "time") ? ParamInt(block, "time", 0) : ParamInt(block, "msec", 0);
  std::weak_ptr<IDisplayObject> weakObject = target.object;
  auto* tween = new TTween<int>(
      [weakObject, setter](int value) {
        if (std::shared_ptr<IDisplayObject> object = weakObject.lock()) (object.get()->*setter)(value);
      },
      from, to, duration, ParamInt(block, "delay", 0));
  // Inside a bracket the tween waits for its turn before it touches the property.
  if (!tweenSet) (target.object.get()->*setter)(from);

  if (ease != 0) tween->SetEase(ease);
  const std::string* loop = FindParam(block, "loop");
  if (!loop) loop = FindParam(block, "repeat");
  const std::string* yoyo = loop ? nullptr : FindParam(block, "yoyo");
  const int32_t loopCount = loop ? Atoi32(*loop) : 0;
  const int32_t yoyoCount = yoyo ? Atoi32(*yoyo) : 0;
  if (loop) {
    tween->SetLoop(loopCount);
  } else if (yoyo) {
    tween->SetYoyo(yoyoCount);
  }

  const bool sync = ParamOn(block, "sync");
  const bool deletes = ParamOn(block, "delete");
  if (sync) {
    tween->SetOnFinish([this] { caret.SetStatus(RUNNING); });
  } else if (deletes) {
    tween->SetOnFinish([this, block, engineIssued] {
      // Nothing more of a spent load from elsewhere runs: the layer stays.
      if (IsOfSpentLoad(block)) return;
      CScriptBlock copy = block;
      TagLyDel(copy, engineIssued);
    });
  } else if (FindParam(block, "file") || FindParam(block, "label") || FindParam(block, "handler")) {
    tween->SetOnFinish(BoundEventBlock::LayerEvent(*this, ILayer::EVENT_CLICK, true, block));
  }

  if (tweenSet) {
    tweenSet->Add(tween);
    tweenSetLayers.insert(id);
    // The queue runs only from /tweenset on: waiting here would wait for ever.
    tweenSetSync = tweenSetSync || sync;
  } else {
    RememberTween(target, RegisterTween(tween));
    if (sync) SetState(WAIT);
  }

  if (engineIssued) return;
  if (loopCount == -1 || yoyoCount == -1 || deletes) {
    saveData->layerRecords[id].push_back(block);
    return;
  }
  // Loading sets the property to the value the tween comes to rest on.
  CScriptBlock rest("lyprop");
  rest.line = block.line;
  rest.foreignLoad = block.foreignLoad;
  rest.params["id"] = id;
  rest.params[param] = !loop && yoyoCount % 2 != 0 ? ParamText(block, "from") : ParamText(block, "to");
  saveData->StoreTagBlock(rest, {}, true);
}

void CVelmora::TagLyTweenDel(CScriptBlock& block, bool engineIssued) {
  const std::string id = ParamText(block, "id");
  const LayerTarget target = FindLayerTarget(id);
  if (target.node) {
    target.node->FinishTweens();
  } else if (target.object) {
    auto tweens = stage->messageLayerTweens.find(target.messageLayer);
    // A copy: the completion handlers may start tweens of their own.
    if (tweens != stage->messageLayerTweens.end())
      for (int32_t tween : std::set<int32_t>(tweens->second)) FinishTween(tween);
  }
  if (!engineIssued) saveData->EraseTagBlock(id, "lytween", {}, true);
}

void CVelmora::TagTweenSet(CScriptBlock&, bool) {
  if (!tweenSet) tweenSet = new CTweenQueue();
}

void CVelmora::TagTweenSetEnd(CScriptBlock&, bool) {
  if (!tweenSet) return;
  const int32_t queue = RegisterTween(tweenSet);
  tweenSet = nullptr;
  for (const std::string& name : tweenSetLayers) RememberTween(FindLayerTarget(name), queue);
  tweenSetLayers.clear();
  if (tweenSetSync) {
    tweenSetSync = false;
    SetState(WAIT);
  }
}

}  // namespace velmora
