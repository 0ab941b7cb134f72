// A request and reply channel between two processes of one machine: a named block of
// shared memory and two named auto-reset events, polled by both sides.
//
// The server creates the objects (a size other than 0) and answers each request in
// place; the client opens them (size 0), writes a message and takes the reply on a
// later poll, queueing what it sends meanwhile. A message in the block is its length
// as four bytes, little-endian, followed by its bytes; a message that does not fit
// the block is refused on either side. Nothing ever waits: every event is tested
// with a zero wait, once per Update.
//
// The engine is a client of the external debugger ("Velmora_Debug").
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "classes/stream/cbinarystream.h"
#include "platform/ipc/named_objects.h"

namespace velmora {

class CProcessCommunication {
 public:
  // Creates (size not 0) or opens (size 0) the block name + "_map" and the events
  // name + "_server" and name + "_client".
  CProcessCommunication(const char* name, uint32_t size);
  virtual ~CProcessCommunication();
  CProcessCommunication(const CProcessCommunication&) = delete;
  CProcessCommunication& operator=(const CProcessCommunication&) = delete;

  // Client: writes the message and signals the server, or queues a copy while a reply
  // is pending. True when the channel is not usable, on the server side, and for a
  // message longer than the block minus its length field.
  bool Send(const char* data, uint32_t length);
  // One poll: the client takes a reply or sends the oldest queued message; the server
  // answers a request. True when the channel is not usable or a message in the block
  // did not fit it (the server then replies with an empty message).
  bool Update();

  bool IsUsable() const { return usable_; }
  bool IsReplyPending() const { return replyPending_; }
  size_t GetQueuedCount() const { return queue_.size(); }

 protected:
  // Server: handles the request in place; the bytes and the length it leaves form the
  // reply (at most the block minus its length field).
  virtual void OnRequest(char* data, uint32_t* length);
  // Client: handles a reply.
  virtual void OnReply(const char* data, uint32_t length);

 private:
  void WriteMessage(const char* data, uint32_t length);
  // The length field of the block; false when it does not fit the block.
  bool ReadLength(uint32_t& length) const;
  uint32_t Capacity() const { return mapping_.size() - 4; }

  uint32_t size_;
  platform::SharedMemory mapping_;
  platform::NamedEvent serverEvent_;
  platform::NamedEvent clientEvent_;
  bool usable_ = false;
  bool replyPending_ = false;
  std::deque<std::unique_ptr<CBinaryStream::CMemoryInfo>> queue_;
};

}  // namespace velmora
