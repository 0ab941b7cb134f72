/*
 * Keeps each open sound as a channel of a player and its volume layers under a handle. Open loads
 * through the shared loaders and takes a player from the factory. Update drives each player once a
 * frame, and end-of-play handlers run there. Every change to a layer, the master volume or the
 * mute goes through EffectiveVolume to the players. Stopped channels are dropped at the next Open
 * or ForgetStopped.
 */
#include "classes/sound/csoundmanager.h"

#include <vector>

#include "classes/sound/csoundloaders.h"
#include "classes/sound/isound.h"
#include "classes/sound/isoundplayerfactory.h"

namespace velmora {

CSoundManager::CSoundManager(ISoundPlayerFactory* playerFactory, CSoundLoaders* loader)
    : playerFactory_(playerFactory), loader_(loader) {}

CSoundManager::~CSoundManager() = default;

void CSoundManager::ForgetStopped() {
  for (auto it = channels_.begin(); it != channels_.end();) {
    // A sound opened but not yet played is STOPPED as well, and is forgotten too.
    if (it->second.player->GetState() == ISoundPlayer::STOPPED) {
      it = channels_.erase(it);
    } else {
      ++it;
    }
  }
}

uint32_t CSoundManager::Open(const char* name, bool whole) {
  ForgetStopped();
  if (!loader_ || !playerFactory_) return 0;
  std::shared_ptr<ISound> sound;
  if (loader_->LoadFile(sound, name)) return 0;
  CChannel channel;
  channel.player = playerFactory_->Create();
  // A player that fails to open is dropped along with the loaded sound, and no handle is used up.
  if (!channel.player || channel.player->Open(sound, whole)) return 0;
  // Past the last handle the count starts again at 1, passing over handles in use.
  while (nextHandle_ == 0 || channels_.count(nextHandle_)) ++nextHandle_;
  const uint32_t handle = nextHandle_++;
  channels_.emplace(handle, std::move(channel));
  return handle;
}

bool CSoundManager::Play(uint32_t handle, bool loop) {
  auto found = channels_.find(handle);
  if (found == channels_.end()) return true;
  // Recomputed here so the player starts at the current combined volume.
  found->second.player->SetVolume(EffectiveVolume(found->second));
  return found->second.player->Play(loop);
}

void CSoundManager::Close(uint32_t handle) {
  auto found = channels_.find(handle);
  if (found == channels_.end()) return;
  // Kept alive until the erase is over: its destructor may reach this manager.
  std::shared_ptr<ISoundPlayer> player = found->second.player;
  channels_.erase(found);
}

void CSoundManager::Update() {
  // Handlers may open and close sounds: walk a copy of the handles, and keep each
  // player alive while it runs.
  std::vector<uint32_t> handles;
  handles.reserve(channels_.size());
  for (const auto& [handle, channel] : channels_) handles.push_back(handle);
  for (uint32_t handle : handles) {
    auto found = channels_.find(handle);
    // A handler run by an earlier player may have closed this handle.
    if (found == channels_.end()) continue;
    std::shared_ptr<ISoundPlayer> player = found->second.player;
    player->Update();
  }
}

int32_t CSoundManager::GetState(uint32_t handle) const {
  auto found = channels_.find(handle);
  return found == channels_.end() ? 0 : found->second.player->GetState();
}

int32_t CSoundManager::GetVolumeLayer(uint32_t handle, int32_t layer) const {
  auto found = channels_.find(handle);
  if (found == channels_.end()) return -1;
  auto value = found->second.volumeLayers.find(layer);
  return value == found->second.volumeLayers.end() ? 1000 : value->second;
}

void CSoundManager::SetVolumeLayer(uint32_t handle, int32_t layer, int32_t volume) {
  auto found = channels_.find(handle);
  if (found == channels_.end()) return;
  // Stored even while muted; SetMute reapplies it on unmute.
  found->second.volumeLayers[layer] = volume;
  if (!muted_) Apply(found->second);
}

void CSoundManager::SetMasterVolume(int32_t volume) {
  masterVolume_ = volume;
  if (muted_) return;
  for (auto& [handle, channel] : channels_) Apply(channel);
}

void CSoundManager::SetMute(bool mute) {
  muted_ = mute;
  // Runs while muting too, pushing 0 to every player; unmuting restores the stored layers and
  // master volume.
  for (auto& [handle, channel] : channels_) Apply(channel);
}

void CSoundManager::SetFinishHandler(uint32_t handle, ISoundPlayer::FinishHandler handler) {
  auto found = channels_.find(handle);
  if (found != channels_.end()) found->second.player->SetFinishHandler(std::move(handler));
}

void CSoundManager::ClearFinishHandler(uint32_t handle) {
  auto found = channels_.find(handle);
  if (found != channels_.end()) found->second.player->ClearFinishHandler();
}

void CSoundManager::DropFinishHandlersIf(
    const std::function<bool(const ISoundPlayer::FinishHandler&)>& drop) {
  for (auto& [handle, channel] : channels_) {
    // Empty handlers are skipped and never passed to `drop`.
    const ISoundPlayer::FinishHandler handler = channel.player->GetFinishHandler();
    if (handler && drop(handler)) channel.player->ClearFinishHandler();
  }
}

int32_t CSoundManager::EffectiveVolume(const CChannel& channel) const {
  if (muted_) return 0;
  int32_t combined = 1000;
  bool first = true;
  for (const auto& [layer, value] : channel.volumeLayers) {
    // Layers combine in ascending layer order, the first taken as is. With layers 800 and 500 and
    // a master volume of 500, the result is 800, then 800 * 500 / 1000 = 400, then 400 * 500 /
    // 1000 = 200. The 64-bit products avoid overflow, and values are not clamped here.
    combined = first ? value : static_cast<int32_t>(int64_t{combined} * value / 1000);
    first = false;
  }
  return static_cast<int32_t>(int64_t{combined} * masterVolume_ / 1000);
}

void CSoundManager::Apply(CChannel& channel) {
  channel.player->SetVolume(EffectiveVolume(channel));
}

}  // namespace velmora
