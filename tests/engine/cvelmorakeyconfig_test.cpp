/*
 * Checks CVelmoraKeyConfig, which maps each numbered role to a set of key codes plus wheel flags
 * and answers IsDown from the CInput state of a window. The fixture makes the window and its input
 * before the configuration. The tests cover the default roles and wheel behaviour, the serialized
 * layout of the key sets, and loading, which replaces key sets while wheel flags stay in force.
 */
#include "engine/cvelmorakeyconfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "classes/gui/win32/cinput.h"
#include "classes/gui/win32/cwindow.h"
#include "classes/serialize/cserializer.h"
#include "platform/window/window_system.h"
#include "tests/support/window_test.h"

namespace velmora {
namespace {

using namespace platform;
using Bytes = std::vector<uint8_t>;

class CVelmoraKeyConfigTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_FALSE(window_.Create(0, 0, 320, 240, nullptr, "Game", "", WS_POPUP, SW_SHOWNORMAL, nullptr));
    input_ = CInput::Create(window_.GetWindowHandle());
    // After the input state: the configuration takes it when it is made.
    configOwner_ = std::make_unique<CVelmora::CVelmoraKeyConfig>();
    configOwner_->AddDefaultRoles();
  }

  CWindow window_;
  CInput* input_ = nullptr;
  std::unique_ptr<CVelmora::CVelmoraKeyConfig> configOwner_;
  CVelmora::CVelmoraKeyConfig& config() { return *configOwner_; }
};

TEST_F(CVelmoraKeyConfigTest, DefaultRolesHoldTheirKeysAndWheelFlags) {
  // any is the set shared by roles 4, 10 and 13.
  const std::set<int32_t> any = {1, 2, 8, 13, 16, 17, 27, 32, 38, 40, 65};
  const std::vector<std::set<int32_t>> expected = {
      {1, 13},    {2, 27}, {2, 8, 27}, {8, 32}, any, {38},
      {2, 8, 27}, {38},    {40},       {65},    any, {2, 8, 16, 17, 27, 32, 38, 65},
      {16},       any,     {17}};
  // There are 15 roles. at() throws for a missing role, which fails the test.
  ASSERT_EQ(config().GetKeys().size(), expected.size());
  for (int32_t role = 0; role < 15; ++role) EXPECT_EQ(config().GetKeys().at(role), expected[role]) << role;

  // The wheel: down for roles 0, 4, 8, 10 and 13; up for 4, 5, 7, 10, 11 and 13.
  for (int32_t role = 0; role < 15; ++role) {
    // OnWheel(false) gives a down notch. A role that reports it consumes it; otherwise the test
    // consumes it, so the leftover notch cannot make the next role report down.
    input_->OnWheel(false);
    bool down = config().IsDown(role);
    EXPECT_EQ(down, role == 0 || role == 4 || role == 8 || role == 10 || role == 13) << role;
    if (!down) input_->IsDown(CInput::kWheelDown);  // take the notch away
    input_->OnWheel(true);
    bool up = config().IsDown(role);
    EXPECT_EQ(up, role == 4 || role == 5 || role == 7 || role == 10 || role == 11 || role == 13) << role;
    if (!up) input_->IsDown(CInput::kWheelUp);
  }
}

TEST_F(CVelmoraKeyConfigTest, SavesTheKeysOfEveryRoleAsFieldOne) {
  CVelmora::CVelmoraKeyConfig small;
  small.Add(3, 65);
  small.Add(3, 13);
  small.Add(3, 137);  // a flag, not saved
  CSerializer writer;
  small.Save(writer);
  const CBinaryStream::CMemoryInfo* data = writer.GetData();
  ASSERT_NE(data, nullptr);
  const Bytes bytes(data->data, data->data + data->size);
  // Role 3's keys are written ascending, 13 before 65, though 65 was added first, and 137 is left
  // out. The archive is 32 bytes of little-endian 32-bit integers.
  const Bytes expected = {1, 0, 0, 0, 1,  0, 0, 0, 12, 0, 0, 0,   // id table: field 1 at offset 12
                          1, 0, 0, 0,                             // one role
                          3, 0, 0, 0,                             // role 3
                          2, 0, 0, 0, 13, 0, 0, 0, 65, 0, 0, 0};  // its keys, ascending
  EXPECT_EQ(bytes, expected);
}

TEST_F(CVelmoraKeyConfigTest, LoadingReplacesTheKeysButKeepsTheWheelFlags) {
  CVelmora::CVelmoraKeyConfig saved;
  saved.AddDefaultRoles();
  saved.Clear(9);
  saved.Add(9, 66);
  CSerializer writer;
  saved.Save(writer);
  const CBinaryStream::CMemoryInfo* data = writer.GetData();
  const Bytes bytes(data->data, data->data + data->size);

  // Role 9's default keys, {65}, do not answer the wheel, so a down report after loading can only
  // come from this flag surviving Load.
  config().Add(9, 137);  // as a keyconfig tag would
  CSerializer reader;
  reader.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  config().Load(reader);
  // The loaded {66} replaces role 9's keys rather than merging with 65.
  EXPECT_EQ(config().GetKeys().at(9), (std::set<int32_t>{66}));
  input_->OnWheel(false);
  EXPECT_TRUE(config().IsDown(9));

  // An archive without field 1 changes nothing.
  CSerializer empty;
  // Only field 2, holding 5, is written.
  empty.Write(int32_t{5}, 2);
  const CBinaryStream::CMemoryInfo* other = empty.GetData();
  const Bytes otherBytes(other->data, other->data + other->size);
  CSerializer otherReader;
  otherReader.SetData(otherBytes.data(), static_cast<uint32_t>(otherBytes.size()));
  config().Load(otherReader);
  EXPECT_EQ(config().GetKeys().at(9), (std::set<int32_t>{66}));
}

}  // namespace
}  // namespace velmora
