// Reads a tagged-field archive from arbitrary bytes into a schema of nested objects,
// strings, containers of every kind, pointers and an extension type. Whatever was
// read must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classes/serialize/cserializer.h"
#include "classes/serialize/serializerextensions.h"
#include "tests/fuzz/fuzz_failure.h"
#include "tests/fuzz/reached.h"

namespace velmora {
namespace {

// Stored through an extension, like the text-tween settings.
struct Tween {
  // Starts at 31 rather than 0, so a Tween the archive never fills still differs from a zeroed
  // one.
  int32_t ease = 31;
  bool out = false;
  bool operator==(const Tween& other) const { return ease == other.ease && out == other.out; }
};

// Save writes a Tween reached through a const Tween* held in the std::any, and Load fills one
// through a Tween*, each as two tagged fields.
class TweenExtension : public ISerializerExtension {
 public:
  bool Save(CSerializer& into, const std::any& value) override {
    const Tween* const* tween = std::any_cast<const Tween*>(&value);
    // When the any holds anything other than a const Tween*, nothing is written and false is
    // returned.
    if (!tween) return false;
    into.Write((*tween)->ease, 4);
    into.Write((*tween)->out, 1);
    return true;
  }
  bool Load(CSerializer& from, const std::any& value) override {
    Tween* const* tween = std::any_cast<Tween*>(&value);
    // std::any_cast needs the exact held type, so an any holding const Tween* fails this cast and
    // Load returns false.
    if (!tween) return false;
    from.Read((*tween)->ease, 4);
    from.Read((*tween)->out, 1);
    return true;
  }
};

// mask and byte are both tagged 0, written and read in the same order right after flag, so each
// read lines up with its write.
struct Leaf : ISerializable {
  int32_t number = 0;
  uint32_t mask = 0;
  std::string text;
  bool flag = false;
  char byte = 0;

  void Save(CSerializer& into) const override {
    into.Write(number, 1);
    into.Write(text, 2);
    into.Write(flag, 3);
    into.Write(mask, 0);
    into.Write(byte, 0);
  }
  void Load(CSerializer& from) override {
    from.Read(number, 1);
    from.Read(text, 2);
    from.Read(flag, 3);
    from.Read(mask, 0);
    from.Read(byte, 0);
  }
  bool operator==(const Leaf& o) const {
    return number == o.number && mask == o.mask && text == o.text && flag == o.flag && byte == o.byte;
  }
};

struct Branch : ISerializable {
  Leaf leaf;
  std::vector<Leaf> leaves;
  std::map<std::string, std::string> params;
  // The destructor deletes every pointer here, so whatever a read puts in owned becomes this
  // object's to free.
  std::deque<Leaf*> owned;
  std::set<char> quotes;
  std::vector<Tween> tweens;

  Branch() = default;
  // A copy would share the owned pointers, and both destructors would delete them.
  Branch(const Branch&) = delete;
  Branch& operator=(const Branch&) = delete;
  ~Branch() override {
    for (Leaf* leaf : owned) delete leaf;
  }

  void Save(CSerializer& into) const override {
    into.Write(leaf, 1);
    into.Write(leaves, 2);
    into.Write(params, 3);
    into.Write(owned, 4);
    into.Write(quotes, 5);
    into.Write(tweens, 6);
  }
  void Load(CSerializer& from) override {
    // Tweens are read first, though Save writes them last. Only the 0-tagged reads in this schema
    // keep their written place next to the field before them.
    from.Read(tweens, 6);
    from.Read(leaf, 1);
    from.Read(leaves, 2);
    from.Read(params, 3);
    // Frees and empties what owned held before the read, so nothing is lost if Load runs on a
    // filled branch.
    for (Leaf* leaf : owned) delete leaf;
    owned.clear();
    from.Read(owned, 4);
    from.Read(quotes, 5);
  }
  bool operator==(const Branch& o) const {
    // Leaves are compared by value, because the second read fills a different object. The sizes
    // are checked first so o.owned[i] stays in range.
    if (owned.size() != o.owned.size()) return false;
    for (size_t i = 0; i < owned.size(); ++i) {
      if (!(*owned[i] == *o.owned[i])) return false;
    }
    return leaf == o.leaf && leaves == o.leaves && params == o.params && quotes == o.quotes &&
           tweens == o.tweens;
  }
};

struct Root : ISerializable {
  Branch branch;
  std::map<int32_t, std::set<int32_t>> keys;
  std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> index;
  std::unordered_map<std::string, Leaf> headers;
  std::deque<std::vector<std::string>> pages;
  std::list<int32_t> numbers;

  void Save(CSerializer& into) const override {
    into.Write(branch, 1);
    into.Write(keys, 2);
    into.Write(index, 3);
    into.Write(headers, 4);
    into.Write(pages, 5);
    into.Write(numbers, 0);
  }
  void Load(CSerializer& from) override {
    // The positional value follows the field written just before it.
    from.Read(pages, 5);
    // numbers is read right after pages, matching Save, which writes numbers right after pages.
    from.Read(numbers, 0);
    from.Read(branch, 1);
    from.Read(keys, 2);
    from.Read(index, 3);
    from.Read(headers, 4);
  }
  bool operator==(const Root& o) const {
    return branch == o.branch && keys == o.keys && index == o.index && headers == o.headers &&
           pages == o.pages && numbers == o.numbers;
  }
};

// The top level of an archive: a root object under an id and positional values.
struct Archive {
  Root root;
  std::string title;
  std::vector<int32_t> values;
  Tween tween;

  // Tween is written last under tag 9 while Read takes it first. title and values are read right
  // after root, in the order written.
  void Write(CSerializer& into) const {
    into.Write(root, 7);
    into.Write(title, 0);
    into.Write(values, 0);
    into.Write(tween, 9);
  }
  void Read(CSerializer& from) {
    from.Read(tween, 9);
    from.Read(root, 7);
    from.Read(title, 0);
    from.Read(values, 0);
  }
  bool operator==(const Archive& o) const {
    return root == o.root && title == o.title && values == o.values && tween == o.tween;
  }
};

void RegisterOnce() {
  // The static initializer runs once per process, so the extension is registered on the first
  // input only, however many inputs follow.
  static const bool registered = (RegisterSerializerExtension(new TweenExtension()), true);
  (void)registered;
}

}  // namespace
}  // namespace velmora

// Reads the input as an archive, writes what was read, and reads that back. The input fails when
// no archive was written or the two reads differ.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  RegisterOnce();
  // SetData takes a 32-bit size, so larger inputs are skipped rather than cut short by the cast.
  if (size > UINT32_MAX) return 0;

  fuzz::MarkReached();
  Archive first;
  CSerializer reader;
  reader.SetData(data, static_cast<uint32_t>(size));
  first.Read(reader);

  CSerializer writer;
  first.Write(writer);
  const CBinaryStream::CMemoryInfo* archive = writer.GetData();
  if (!archive) velmora::fuzz::FailInput("serializer_fuzz", "what was read cannot be written: no archive");
  Archive second;
  CSerializer again;
  // The second read sees only bytes the writer produced, so any difference comes from the write
  // and read path, not from the fuzzed input.
  again.SetData(archive->data, archive->size);
  second.Read(again);
  // Relies on every operator== above, including Branch's comparison of owned leaves by value.
  if (!(first == second))
    velmora::fuzz::FailInput("serializer_fuzz",
                             "what was read differs after writing and reading again: archive");
  return 0;
}
