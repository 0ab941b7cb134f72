#include "classes/serialize/cserializer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "classes/serialize/serializerextensions.h"

namespace velmora {

namespace {
constexpr uint32_t kTableEntrySize = 8;
// Nested objects up to this size are copied behind their length, larger ones moved
// block by block.
constexpr uint32_t kMoveAboveBytes = 4096;
// The longest text that a std::string holds without a block of its own.
constexpr uint32_t kTextHeldInPlace = 15;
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
  Open(data, length);
  budget_ = kMemoryPerByte * length + kMemoryFloor;
  budgetGiven_ = budget_;
  budgetLeft_ = &budget_;
}

void CSerializer::Open(const void* data, uint32_t length) {
  Reset();
  stream_->SetMemory(data, length);
  if (!useOffsets_) return;
  // An empty archive holds no fields and no table.
  if (length == 0) return;
  uint32_t count = 0;
  ReadBytes(&count, 4);
  const uint32_t whole = std::min(count, stream_->GetRemaining() / kTableEntrySize);
  damaged_ = damaged_ || whole != count;
  offsets_.reserve(whole);
  for (uint32_t i = 0; i < whole; ++i) {
    int32_t id = 0;
    uint32_t offset = 0;
    ReadBytes(&id, 4);
    ReadBytes(&offset, 4);
    damaged_ = damaged_ || offset > length;
    offsets_.emplace(id, offset);
  }
}

std::vector<int32_t> CSerializer::FieldIds() const {
  std::vector<int32_t> ids;
  for (const auto& [id, offset] : offsets_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

void CSerializer::Reset() {
  stream_->Clear();
  offsets_.clear();
  tableSize_ = 0;
  tableInFront_ = false;
  archive_ = nullptr;
  damaged_ = false;
  overBound_ = false;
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
  CSerializer& child = *child_;
  if (child.stream_->GetPosition() > kMoveAboveBytes) {
    child.PrependOffsetTable();
    const uint32_t length = child.stream_->GetPosition();
    WriteBytes(&length, 4);
    stream_->Append(*child.stream_, false);
    return;
  }
  // A small object is cheaper to copy than to move: moving costs this stream a new
  // block after every object.
  const std::vector<uint8_t> table =
      child.stream_->GetPosition() == 0 ? std::vector<uint8_t>() : child.BuildOffsetTable();
  const uint32_t length = static_cast<uint32_t>(table.size()) + child.stream_->GetPosition();
  WriteBytes(&length, 4);
  if (!table.empty()) WriteBytes(table.data(), static_cast<uint32_t>(table.size()));
  child.stream_->CopyTo(*stream_);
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
    if (!bytes) {
      length = 0;
      damaged_ = true;
    }
    if (!child_) child_ = std::make_unique<CSerializer>();
    child_->Open(bytes, length);
    child_->budgetLeft_ = budgetLeft_;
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
  if (!bytes) {
    damaged_ = true;
    return;
  }
  // Short texts live inside the string itself.
  if (length > kTextHeldInPlace && Charge(uint64_t{length} + 1)) return;
  text.assign(reinterpret_cast<const char*>(bytes), length);
}

bool CSerializer::ReadCount(uint32_t minElementSize, uint64_t elementCost, uint32_t maxCount,
                            uint32_t& count) {
  uint32_t claimed = 0;
  ReadBytes(&claimed, 4);
  if (claimed > maxCount) {
    damaged_ = true;
    overBound_ = true;
    return true;
  }
  count = std::min(claimed, stream_->GetRemaining() / minElementSize);
  damaged_ = damaged_ || count != claimed;
  return Charge(elementCost * count);
}

bool CSerializer::Charge(uint64_t bytes) {
  if (bytes > *budgetLeft_) {
    damaged_ = true;
    return true;
  }
  *budgetLeft_ -= bytes;
  return false;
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

std::vector<uint8_t> CSerializer::BuildOffsetTable() const {
  // Sorted by id, so that the same values always give the same bytes.
  std::vector<std::pair<int32_t, uint32_t>> entries(offsets_.begin(), offsets_.end());
  std::sort(entries.begin(), entries.end());
  const uint32_t count = static_cast<uint32_t>(entries.size());
  const uint32_t size = 4 + kTableEntrySize * count;
  std::vector<uint8_t> table(size);
  uint8_t* out = table.data();
  std::memcpy(out, &count, 4);
  out += 4;
  for (const auto& [id, offset] : entries) {
    const uint32_t fromArchiveStart = offset + size;
    std::memcpy(out, &id, 4);
    std::memcpy(out + 4, &fromArchiveStart, 4);
    out += kTableEntrySize;
  }
  return table;
}

void CSerializer::PrependOffsetTable() {
  // Nothing written: an empty archive has no table either.
  if (tableInFront_ || stream_->GetPosition() == 0) return;
  const std::vector<uint8_t> table = BuildOffsetTable();
  tableSize_ = static_cast<uint32_t>(table.size());
  CBinaryStream tableStream;
  tableStream.Write(table.data(), tableSize_);
  stream_->Append(tableStream, true);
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
