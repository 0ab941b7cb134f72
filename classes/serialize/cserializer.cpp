#include "classes/serialize/cserializer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "classes/serialize/serializerextensions.h"

namespace velmora {

namespace {
constexpr uint32_t kTableEntrySize = 8;
}  // namespace

CSerializer::CSerializer() : CSerializer(true) {}

CSerializer::CSerializer(bool useOffsets)
    : stream_(std::make_unique<CBinaryStream>()), useOffsets_(useOffsets) {}

CSerializer::~CSerializer() = default;

const CBinaryStream::CMemoryInfo* CSerializer::GetData() {
  // A second call must not put a second table in front nor shift the offsets again.
  if (archive_) return archive_;
  if (useOffsets_) PrependOffsetTable();
  archive_ = stream_->GetMemory();
  return archive_;
}

void CSerializer::SetData(const void* data, uint32_t length) {
  Reset();
  stream_->SetMemory(data, length);
  if (!useOffsets_) return;
  uint32_t count = 0;
  ReadBytes(&count, 4);
  count = std::min(count, stream_->GetRemaining() / kTableEntrySize);
  offsets_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    uint32_t offset = 0;
    ReadBytes(&id, 4);
    ReadBytes(&offset, 4);
    offsets_.emplace(id, offset);
  }
}

void CSerializer::Reset() {
  stream_->Clear();
  offsets_.clear();
  tableSize_ = 0;
  tableInFront_ = false;
  archive_ = nullptr;
}

void CSerializer::BeginWrite(int32_t id, bool isObject) {
  if (tableInFront_) ReopenForWriting();
  archive_ = nullptr;
  if (useOffsets_ && id != 0) offsets_[id] = stream_->GetPosition();
  if (isObject) {
    if (child_) {
      child_->Reset();
    } else {
      child_ = std::make_unique<CSerializer>();
    }
  }
}

void CSerializer::EndObject() {
  child_->PrependOffsetTable();
  const uint32_t length = child_->stream_->GetPosition();
  WriteBytes(&length, 4);
  stream_->Append(*child_->stream_, false);
}

bool CSerializer::BeginRead(int32_t id, bool isObject) {
  if (useOffsets_ && id != 0) {
    const auto found = offsets_.find(id);
    if (found == offsets_.end()) return true;
    stream_->SetPosition(found->second);
  }
  if (isObject) {
    uint32_t length = 0;
    ReadBytes(&length, 4);
    // The child reads the object's bytes where they lie. A length that runs past the
    // data gives an object without fields rather than a read past the end.
    const uint8_t* bytes = stream_->ReadView(length);
    if (!bytes) length = 0;
    if (!child_) child_ = std::make_unique<CSerializer>();
    child_->SetData(bytes, length);
  }
  return false;
}

CSerializer& CSerializer::GetChild() {
  if (!child_) child_ = std::make_unique<CSerializer>();
  return *child_;
}

void CSerializer::WriteString(const std::string& text) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  WriteBytes(&length, 4);
  if (length != 0) WriteBytes(text.data(), length);
}

void CSerializer::ReadString(std::string& text) {
  uint32_t length = 0;
  ReadBytes(&length, 4);
  if (length == 0) {
    text.clear();
    return;
  }
  // Bytes that are not there leave the text as it was.
  const uint8_t* bytes = stream_->ReadView(length);
  if (bytes) text.assign(reinterpret_cast<const char*>(bytes), length);
}

uint32_t CSerializer::ReadCount(uint32_t minElementSize) {
  uint32_t count = 0;
  ReadBytes(&count, 4);
  return std::min(count, stream_->GetRemaining() / minElementSize);
}

void CSerializer::WriteThroughExtensions(const std::any& value) {
  for (const auto& extension : GetSerializerExtensions()) {
    if (extension->Save(*child_, value)) return;
  }
}

void CSerializer::ReadThroughExtensions(const std::any& value) {
  for (const auto& extension : GetSerializerExtensions()) {
    if (extension->Load(*child_, value)) return;
  }
}

void CSerializer::PrependOffsetTable() {
  // Nothing written: an empty archive has no table either.
  if (tableInFront_ || stream_->GetPosition() == 0) return;
  // Sorted by id, so that the same values always give the same bytes.
  std::vector<std::pair<int32_t, uint32_t>> entries(offsets_.begin(), offsets_.end());
  std::sort(entries.begin(), entries.end());
  const uint32_t count = static_cast<uint32_t>(entries.size());
  tableSize_ = 4 + kTableEntrySize * count;
  CBinaryStream table;
  table.Write(&count, 4);
  for (const auto& [id, offset] : entries) {
    const uint32_t fromArchiveStart = offset + tableSize_;
    table.Write(&id, 4);
    table.Write(&fromArchiveStart, 4);
  }
  stream_->Append(table, true);
  tableInFront_ = true;
}

void CSerializer::ReopenForWriting() {
  // The offsets were kept counted from the first value, so only the bytes move.
  auto data = std::make_unique<CBinaryStream>();
  const CBinaryStream::CMemoryInfo* archive = stream_->GetMemory();
  if (archive && archive->size > tableSize_)
    data->Write(archive->data + tableSize_, archive->size - tableSize_);
  stream_ = std::move(data);
  tableSize_ = 0;
  tableInFront_ = false;
  archive_ = nullptr;
}

}  // namespace velmora
