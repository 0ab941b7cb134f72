/*
 * Implements both sides of a polled request and reply exchange over one shared block. The
 * constructor picks the side by size. Send and the client branch of Update drive the client, and
 * the server branch of Update answers in place. replyPending_ keeps the client to one message in
 * the block at a time; later sends wait in queue_ and leave it one per Update once the reply has
 * arrived. Both sides go through StoreLength and LoadLength, so the byte order does not depend on
 * the machine.
 */
#include "classes/ipc/cprocesscommunication.h"

#include <cstring>
#include <string>

namespace velmora {
namespace {

constexpr uint32_t kLengthField = 4;

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void StoreLength(uint8_t* at, uint32_t length) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(length >> (8 * i));
}

uint32_t LoadLength(const uint8_t* at) {
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(at[i]) << (8 * i);
  return length;
}

}  // namespace

CProcessCommunication::CProcessCommunication(const char* name, uint32_t size) : size_(size) {
  const std::string base = name ? name : "";
  if (size != 0) {
    // The && stops at the first failure, so the objects after it are never made. Create and Open
    // report success with false, as the negations show.
    usable_ = !mapping_.Create(base + "_map", size) && !serverEvent_.Create(base + "_server") &&
              !clientEvent_.Create(base + "_client");
  } else {
    usable_ = !mapping_.Open(base + "_map") && !serverEvent_.Open(base + "_server") &&
              !clientEvent_.Open(base + "_client");
  }
  // A block without room for the length field carries no message.
  if (usable_ && mapping_.size() < kLengthField) usable_ = false;
}

CProcessCommunication::~CProcessCommunication() {
  clientEvent_.Close();
  serverEvent_.Close();
  mapping_.Close();
}

bool CProcessCommunication::Send(const char* data, uint32_t length) {
  // Only the client (size_ 0) sends; the server answers through Update.
  if (!usable_ || size_ != 0) return true;
  if (length > Capacity()) return true;
  // While a reply is outstanding the block belongs to that exchange, so the message waits in
  // queue_ for a later Update.
  if (replyPending_) {
    queue_.push_back(std::make_unique<CBinaryStream::CMemoryInfo>(data, length, true));
    return false;
  }
  WriteMessage(data, length);
  serverEvent_.Set();
  replyPending_ = true;
  return false;
}

bool CProcessCommunication::Update() {
  if (!usable_) return true;
  if (size_ == 0 && !replyPending_) {
    if (queue_.empty()) return false;
    std::unique_ptr<CBinaryStream::CMemoryInfo> oldest = std::move(queue_.front());
    queue_.pop_front();
    // A queued message goes through Send again, which writes it, signals the server and sets
    // replyPending_.
    return Send(reinterpret_cast<const char*>(oldest->data), oldest->size);
  }
  if (size_ == 0) {
    if (!clientEvent_.TestAndReset()) return false;
    // The turn ends with the reply, even one that does not fit.
    replyPending_ = false;
    uint32_t length = 0;
    if (!ReadLength(length)) return true;
    OnReply(reinterpret_cast<const char*>(mapping_.data() + kLengthField), length);
    return false;
  }
  if (!serverEvent_.TestAndReset()) return false;
  uint32_t length = 0;
  bool refused = !ReadLength(length);
  if (!refused) {
    OnRequest(reinterpret_cast<char*>(mapping_.data() + kLengthField), &length);
    // A reply length the handler left beyond the block counts as refused and is answered empty.
    refused = length > Capacity();
  }
  // The client waits for a reply in any case: a refused exchange answers empty.
  StoreLength(mapping_.data(), refused ? 0 : length);
  clientEvent_.Set();
  return refused;
}

void CProcessCommunication::OnRequest(char*, uint32_t*) {}

void CProcessCommunication::OnReply(const char*, uint32_t) {}

void CProcessCommunication::WriteMessage(const char* data, uint32_t length) {
  StoreLength(mapping_.data(), length);
  if (length > 0) std::memcpy(mapping_.data() + kLengthField, data, length);
}

bool CProcessCommunication::ReadLength(uint32_t& length) const {
  // Read once: the other process may change the block after the check.
  length = LoadLength(mapping_.data());
  return length <= Capacity();
}

}  // namespace velmora
