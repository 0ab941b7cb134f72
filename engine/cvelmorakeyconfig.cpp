#include "engine/cvelmorakeyconfig.h"

#include <initializer_list>

#include "classes/serialize/cserializer.h"

namespace velmora {
namespace {

// Virtual-key codes of the default roles.
constexpr int32_t kLeftButton = 1, kRightButton = 2, kBackspace = 8, kEnter = 13, kShift = 16, kCtrl = 17,
                  kEscape = 27, kSpace = 32, kUp = 38, kDown = 40, kA = 65, kWheelUp = 136, kWheelDown = 137;

// Every key that brings a hidden message window back or stops a running mode.
constexpr std::initializer_list<int32_t> kAnyKey = {kLeftButton, kWheelDown, kEnter,   kRightButton, kEscape,
                                                    kBackspace,  kSpace,     kWheelUp, kUp,          kDown,
                                                    kA,          kShift,     kCtrl};

struct DefaultRole {
  int32_t role;
  std::initializer_list<int32_t> keys;
};

// Role: advance (0), right-click script (1) and leaving it (2), hide the message
// window (3) and show it again (4), backlog open (5), close (6), older (7), newer
// (8), automatic mode on (9) and off (10 with stop-by-click, 11 without), command skip
// on (12) and off (13), control skip while held (14).
const DefaultRole kDefaultRoles[] = {
    {0, {kLeftButton, kWheelDown, kEnter}},
    {1, {kRightButton, kEscape}},
    {2, {kRightButton, kEscape, kBackspace}},
    {3, {kSpace, kBackspace}},
    {4, kAnyKey},
    {5, {kWheelUp, kUp}},
    {6, {kRightButton, kEscape, kBackspace}},
    {7, {kWheelUp, kUp}},
    {8, {kWheelDown, kDown}},
    {9, {kA}},
    {10, kAnyKey},
    {11, {kRightButton, kEscape, kBackspace, kSpace, kWheelUp, kUp, kA, kShift, kCtrl}},
    {12, {kShift}},
    {13, kAnyKey},
    {14, {kCtrl}},
};

}  // namespace

void CVelmora::CVelmoraKeyConfig::AddDefaultRoles() {
  for (const DefaultRole& entry : kDefaultRoles)
    for (int32_t key : entry.keys) Add(entry.role, key);
}

bool CVelmora::CVelmoraKeyConfig::HasKey(int32_t role) const {
  const auto flag = [role](const std::map<int32_t, bool>& flags) {
    auto found = flags.find(role);
    return found != flags.end() && found->second;
  };
  auto keys = keys_.find(role);
  return (keys != keys_.end() && !keys->second.empty()) || flag(wheelUp_) || flag(wheelDown_);
}

std::set<int32_t> CVelmora::CVelmoraKeyConfig::RolesWithKeys() const {
  std::set<int32_t> roles;
  for (const auto* map : {&wheelUp_, &wheelDown_})
    for (const auto& [role, on] : *map)
      if (on) roles.insert(role);
  for (const auto& [role, keys] : keys_)
    if (!keys.empty()) roles.insert(role);
  return roles;
}

void CVelmora::CVelmoraKeyConfig::TakeRoleKeys(int32_t role, const CVelmoraKeyConfig& other) {
  auto keys = other.keys_.find(role);
  if (keys == other.keys_.end()) {
    keys_.erase(role);
  } else {
    keys_[role] = keys->second;
  }
  for (auto [flags, otherFlags] :
       {std::pair{&wheelUp_, &other.wheelUp_}, std::pair{&wheelDown_, &other.wheelDown_}}) {
    auto flag = otherFlags->find(role);
    (*flags)[role] = flag != otherFlags->end() && flag->second;
  }
}

void CVelmora::CVelmoraKeyConfig::Save(CSerializer& into) const {
  into.Write(keys_, 1);
}

void CVelmora::CVelmoraKeyConfig::Load(CSerializer& from) {
  from.Read(keys_, 1);
}

}  // namespace velmora
