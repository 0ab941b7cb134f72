// Writes the seeds of slot_save_fuzz: the archives of slot saves of the real engine
// after short games, and hostile saves of each kind a save must not get away with,
// written by the engine's own writer after the state was made hostile, so that the
// fuzzer explores around them.
//   make_slot_save_seeds <tests/fuzz folder>
// Run by hand when the format or the games change; the files it writes are committed.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/serialize/iserializable.h"
#include "tests/fuzz/seeds/seed_archives.h"
#include "tests/fuzz/slot_save.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;
using namespace velmora::fuzz;

using Change = std::function<void(CVelmora&)>;

// The archive of a save made after `script` and then `change`, without the file's
// header.
std::string SavedArchive(const std::string& script, const Change& change = nullptr) {
  TextStateEngine game(script);
  if (!game.engine()) return {};
  PrepareFolders();
  game.RunFrames(3);
  if (change) change(*game.engine());
  CSerializer state;
  game.engine()->saveData->WriteState(state, true);
  const CBinaryStream::CMemoryInfo* data = state.GetData();
  return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

// Called while the game runs: its folder is the current folder.
std::string Outside(const std::string& name) {
  return (OutsideFolder() / name).string();
}

// A page of text: two lines of four full-width characters at the test page's size.
const std::string kPageOfText = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad";

// Changes the archive that the engine's writer wrote, for what it never writes.
using Rewrite = std::function<std::string(const std::string& archive)>;

struct Seed {
  const char* name;
  std::string script;
  Change change;
  // How the target reads it (SlotInput): as the player's own save; with the saves in
  // the game folder; with the program asked to end before the load.
  bool own = false;
  bool savesInGame = false;
  bool stopFirst = false;
  Rewrite rewrite = nullptr;
};

// Queues a jump to a script that no save may lead to.
Change QueuedJump(const std::string& file) {
  return [file](CVelmora& e) { e.caret.queue.push_back(Block("jump", {{"file", file}})); };
}

Change CursorIn(const std::string& file) {
  return [file](CVelmora& e) { e.caret.file = file; };
}

// A layer whose tween ends within the first frame after a load and then runs `handler`
// with the tween's parameters (and `more`).
Change TweenHandler(const std::string& handler, const CScriptBlock::Params& more) {
  return [handler, more](CVelmora& e) {
    CScriptBlock::Params tween = {{"id", "t"}, {"param", "left"}, {"from", "0"},
                                  {"to", "1"}, {"time", "10"},    {"handler", handler}};
    tween.insert(more.begin(), more.end());
    e.saveData->layerRecords["t"] = {
        Block("lyc", {{"id", "t"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}}),
        Block("lytween", tween)};
  };
}

// The automatic mode's event runs a Lua call; a queued block of the game's starts the
// mode.
void AutoModeRunsLua(CVelmora& e) {
  e.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] =
      Block("setonautomodein", {{"handler", "calllua"}, {"function", "print"}});
  e.caret.queue.push_back(Block("exec", {{"command", "automode"}}));
}

// `archive` with a field `id` of `value` (its bytes) added at its end; the id table
// grows by one entry, which moves every value by its size.
std::string WithField(const std::string& archive, int32_t id, const std::string& value) {
  const uint32_t count = ReadUint32(archive, 0);
  std::string table = Uint32Bytes(count + 1);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = 4 + size_t{i} * 8;
    table += archive.substr(entry, 4) + Uint32Bytes(ReadUint32(archive, entry + 4) + 8);
  }
  table += Uint32Bytes(static_cast<uint32_t>(id)) + Uint32Bytes(static_cast<uint32_t>(archive.size() + 8));
  return table + archive.substr(4 + size_t{count} * 8) + value;
}

// The cursor (field 3 of the state) with a wait end (its field 5), which the engine's
// own writer never writes: a save made by hand.
std::string WithCursorWaitEnd(const std::string& archive, int32_t end) {
  return WithObjectChanged(archive, 3, [end](const std::string& cursor) {
    return WithField(cursor, 5, Uint32Bytes(static_cast<uint32_t>(end)));
  });
}

// Inert var blocks that double a text and then compare it with itself again and again:
// work without bound from a few kilobytes.
void QueuedEvaluationWork(CVelmora& e) {
  e.variables->SetString("a", std::string(8000, 'x'));
  e.variables->SetString("t", "==a");
  for (int i = 0; i < 11; ++i) e.caret.queue.push_back(Block("var", {{"name", "a"}, {"data", "$a+a"}}));
  for (int i = 0; i < 16; ++i) e.caret.queue.push_back(Block("var", {{"name", "t"}, {"data", "$t+t"}}));
  e.caret.queue.push_back(Block("var", {{"name", "e"}, {"data", "$'a'+t"}}));
  e.caret.queue.push_back(Block("var", {{"name", "v"}, {"data", "$$e"}}));
}

// The cursor on a label of the game's patterns (kSavedDataPatterns), running, with
// nothing queued.
void RunFrom(CVelmora& e, const std::string& label) {
  e.Jump("main.iet", label);
  e.caret.SetStatus(CVelmora::RUNNING);
}

// Literal copies of the game's thumbnail blocks queued, the file set by an inert var
// block to `file`, with the cursor on the game's `label` ("" for where the game saved).
Change QueuedThumbnail(const std::string& file, const std::string& label) {
  return [file, label](CVelmora& e) {
    if (!label.empty()) RunFrom(e, label);
    e.caret.queue.push_back(Block("takess", {}));
    e.caret.queue.push_back(Block("var", {{"name", "shot"}, {"data", file}}));
    e.caret.queue.push_back(Block("savess", {{"file", "$shot"}, {"width", "16"}, {"height", "12"}}));
    RunOn(e);
  };
}

// Queued var blocks that make `name` a text of `piece` doubled `times` times: a
// megabyte from a few bytes of the save.
void QueueDoubled(CVelmora& e, const std::string& name, const std::string& piece, int times) {
  e.caret.queue.push_back(Block("var", {{"name", name}, {"data", piece}}));
  for (int i = 0; i < times; ++i)
    e.caret.queue.push_back(Block("var", {{"name", name}, {"data", "$" + name + "+" + name}}));
}

// Variables that make "$$$p" compile a sum of 2^levels thousand terms, far more work
// than a block from elsewhere may do, from texts of a few kilobytes: "p" joins 2^levels copies
// of "q" (in pairs, so that each copy is made once), whose text is a sum of a thousand
// ones; the second round joins the texts, and the third compiles what they made, the
// costliest work for each byte counted.
void SetCompileWork(CVelmora& e, int levels) {
  std::string ones = "1", names = "q";
  for (int i = 1; i < 1000; ++i) ones += "+1";
  for (int level = 0; level < levels; ++level) names = "(" + names + "+" + names + ")";
  e.variables->SetString("q", ones);
  e.variables->SetString("p", names);
}

// A page of the backlog that holds `blocks` beside a print, as the rp tag keeps one.
void RecordBacklogPage(CVelmora& e, const std::vector<CScriptBlock>& blocks) {
  std::vector<CScriptBlock> page = {Block("print", {{"data", "\x82\xa0"}})};
  page.insert(page.end(), blocks.begin(), blocks.end());
  e.backlog->Record(*e.stage->currentMessageLayer, {}, page, false, "");
}

// The variables field (30) of a game state as the engine writes it: the quote
// characters and the variables as texts; its scopes are left out.
struct VariablesImage : ISerializable {
  std::set<char> quotes;
  std::unordered_map<std::string, std::string> texts;
  void Save(CSerializer& into) const override {
    into.Write(quotes, 1);
    into.Write(texts, 2);
  }
  void Load(CSerializer& from) override {
    from.Read(quotes, 1);
    from.Read(texts, 2);
  }
};

// `archive` whose variables field holds `added` too: names that the engine's writer
// never puts there.
std::string WithVariablesAdded(const std::string& archive,
                               const std::unordered_map<std::string, std::string>& added) {
  return WithObjectChanged(archive, 30, [&added](const std::string& object) {
    VariablesImage image;
    CSerializer reader;
    reader.SetData(object.data(), static_cast<uint32_t>(object.size()));
    image.Load(reader);
    for (const auto& [name, text] : added) image.texts[name] = text;
    CSerializer writer;
    image.Save(writer);
    const CBinaryStream::CMemoryInfo* data = writer.GetData();
    return std::string(reinterpret_cast<const char*>(data->data), data->size);
  });
}

// A foreign save's work: queued blocks that each compare a text of a MiB with itself 64
// times, half a block's own bound, which pass the budget together.
void QueuedWorkPastTheBudget(CVelmora& e) {
  for (const CScriptBlock& block : ComparisonsThatSpendTheBudget(e, 64)) e.caret.queue.push_back(block);
  RunOn(e);
}

// Inert var blocks that double "1+1" into a sum of 2^19 words, and a block that compiles
// it: the compile stops at a block's own bound by the words it counts and their storage,
// some 65,000 words in, where it once counted 64 bytes of work a word and held all of
// them. Their text, 2 MB, is read far within the budget on a busy machine too, which a
// text four times longer was not.
void QueuedCompileOfADoubledSum(CVelmora& e) {
  e.variables->SetString("e", "1+1");
  for (int i = 0; i < 17; ++i) e.caret.queue.push_back(Block("var", {{"name", "e"}, {"data", "$e+'+'+e"}}));
  e.caret.queue.push_back(Block("var", {{"name", "v"}, {"data", "$$e"}}));
  RunOn(e);
}

// The player's own save: a "$" chain of two thousand rounds, each of which scans two
// megabytes and gives a text that no round gave before (a chain that repeats is cut
// short): "vN+pad" gives "vN+1+pad" and two megabytes of spaces. Each round does about
// the same work, some six megabytes; the whole chain some twelve gigabytes.
void OwnChainPastTheBound(CVelmora& e) {
  constexpr int kRounds = 2000;
  for (int i = 0; i < kRounds; ++i)
    e.variables->SetString("v" + std::to_string(i), "v" + std::to_string(i + 1) + "+pad");
  QueueDoubled(e, "pad", " ", 21);
  e.caret.queue.push_back(Block("var", {{"name", "r"}, {"data", std::string(kRounds, '$') + "v0+pad"}}));
  RunOn(e);
}

// A foreign save whose cursor stands on the game's own save in a subroutine, and whose
// caller's frame queues blocks that pass the budget once the subroutine returns: in
// their own load, and, unweighed, in every load of the save the game made there unless
// that save keeps where they came from.
void QueuedBehindTheGamesSave(CVelmora& e) {
  RunOn(e);
  e.Call("main.iet", kOwnSave);
  for (const CScriptBlock& block : ComparisonsThatSpendTheBudget(e, 100))
    e.callStack.back().queue.push_back(block);
}

// The player's own save: one queued block of 20 parameters, each a "$" chain of twelve
// rounds as OwnChainPastTheBound's, some 100 MiB of work: within a block's bound each,
// two gigabytes together.
void OwnParametersPastTheBound(CVelmora& e) {
  constexpr int kParameters = 20, kRounds = 12;
  for (int i = 0; i <= kParameters * kRounds; ++i)
    e.variables->SetString("v" + std::to_string(i), "v" + std::to_string(i + 1) + "+pad");
  QueueDoubled(e, "pad", " ", 21);
  CScriptBlock::Params params = {{"name", "stored"}, {"data", "1"}};
  for (int i = 0; i < kParameters; ++i)
    params["w" + std::to_string(i)] = std::string(kRounds, '$') + "v" + std::to_string(i * kRounds) + "+pad";
  e.caret.queue.push_back(Block("var", params));
  RunOn(e);
}

// Blocks held to run later: queued on a call frame and bound to a key.
void HoldBlocksToRunLater(CVelmora& e) {
  e.callStack.assign(1, CCaret("main.iet", 0));
  e.callStack[0].queue.push_back(Block("var", {{"name", "q"}, {"data", "1"}}));
  e.pushHandlers[13] = Block("setonpush", {{"key", "13"}, {"label", "wait"}});
}

// A save from elsewhere whose queued blocks spend its budget, with blocks held to run
// later.
void SpentBudgetWithHeldBlocks(CVelmora& e) {
  HoldBlocksToRunLater(e);
  for (const CScriptBlock& block : ComparisonsThatSpendTheBudget(e, 100)) e.caret.queue.push_back(block);
  RunOn(e);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tests/fuzz folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/corpus/slot_save_fuzz/";
  const Seed seeds[] = {
      {"scene", kSlotGame, nullptr},
      {"plain", kMarkLayers + "[stop]\n", nullptr},
      {"calls",
       kMarkLayers + "[autosave allow=2][setonpush key=13 label=x][call label=x]\n*x\n[print "
                     "data=\x82\xa0][rp][stop]\n",
       nullptr},
      // Queued blocks that would compile a script of the saves or from elsewhere.
      {"queued-scripts", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(CScriptBlock("macroadd", 0, {{"file", "saves\\evil.iet"}}));
         e.caret.queue.push_back(CScriptBlock("evil", 0));
         e.caret.queue.push_back(CScriptBlock("rclick", 0, {{"allow", "1"}, {"file", Outside("evil.iet")}}));
         e.caret.queue.push_back(CScriptBlock("exec", 0, {{"command", "rclick"}}));
       }},
      // Queued blocks that reach outside or run code.
      {"queued-reaching", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(
             CScriptBlock("var", 0, {{"system", "file_crc"}, {"file", "/etc/passwd"}, {"name", "x"}}));
         e.caret.queue.push_back(CScriptBlock("video", 0, {{"file", Outside("x.mp4")}}));
         e.caret.queue.push_back(CScriptBlock("calllua", 0, {{"function", "print"}}));
         e.caret.queue.push_back(CScriptBlock("tag", 0, {{"0", "lua"}}));
         e.caret.queue.push_back(CScriptBlock("save", 0, {{"file", "copy.dat"}}));
       }},
      // Event blocks and a push handler with a bare script name, fired at once.
      {"events", kSlotGame,
       [](CVelmora& e) {
         e.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] = CScriptBlock("x", 0, {{"file", "saves\\evil.iet"}});
         e.eventBlocks[CVelmora::EVENT_DIRCHG] =
             CScriptBlock("x", 0, {{"file", "..\\velmora-fuzz-outside\\evil.iet"}});
         e.pushHandlers[13] = CScriptBlock("y", 0, {{"file", Outside("evil.iet")}, {"call", "1"}});
         e.caret.queue.push_back(CScriptBlock("exec", 0, {{"command", "automode"}}));
       }},
      // Records that name files outside the game.
      {"records-outside", kSlotGame,
       [](CVelmora& e) {
         e.saveData->layerRecords["a"] = {
             CScriptBlock("lyc", 0, {{"id", "a"}, {"file", Outside("secret.png")}})};
         e.saveData->layerRecords["b"] = {
             CScriptBlock("lyc", 0, {{"id", "b"}, {"file", "..\\velmora-fuzz-outside\\secret.png"}})};
         e.saveData->musicRecorded = true;
         e.saveData->musicBlock = CScriptBlock("splay", 0, {{"file", Outside("x.ogg")}, {"loop", "1"}});
         e.saveData->soundEffectBlocks["e"] =
             CScriptBlock("seplay", 0, {{"id", "e"}, {"file", Outside("x.wav")}, {"loop", "1"}});
         e.saveData->soundEffectBlocks["v"] =
             CScriptBlock("voice", 0, {{"id", "v"}, {"file", Outside("x.wav")}, {"loop", "1"}});
       }},
      // Plain layers of the largest size, more than any picture may take together.
      {"layers-large", kSlotGame,
       [](CVelmora& e) {
         for (char id = 'a'; id < 'i'; ++id)
           e.saveData->layerRecords[std::string(1, id)] = {CScriptBlock(
               "lyc", 0,
               {{"id", std::string(1, id)}, {"width", "16384"}, {"height", "16384"}, {"color", "FF0000"}})};
       }},
      // Counts of elements that cost far more in memory than in the file.
      {"many-scopes", kSlotGame,
       [](CVelmora& e) {
         for (int i = 0; i < 1000; ++i) e.variables->PushScope();
       }},
      {"many-frames", kSlotGame, [](CVelmora& e) { e.callStack.resize(200, CCaret("main.iet", 0)); }},
      {"many-queued", kSlotGame,
       [](CVelmora& e) {
         for (int i = 0; i < 2000; ++i) e.caret.queue.push_back(CScriptBlock());
       }},
      {"many-fonts", kSlotGame,
       [](CVelmora& e) {
         for (int i = 0; i < 200; ++i) e.saveData->pageStartProperties["x"].push_back(CFontProperty());
       }},
      {"many-records", kSlotGame,
       [](CVelmora& e) {
         for (int i = 0; i < 1000; ++i) e.saveData->layerRecords["r"].push_back(CScriptBlock());
       }},
      // A queued print of "$$$...$vvv...", where "vvv..." holds its own name: each "$"
      // may expand the text again.
      {"print-expanding", kSlotGame,
       [](CVelmora& e) {
         const std::string name(12 * 1024, 'v');
         e.variables->SetString(name, name);
         e.caret.queue.push_back(CScriptBlock("print", 0, {{"data", std::string(12 * 1024, '$') + name}}));
       }},
      // Page blocks of a link in a font whose spacing is far beyond the page.
      {"page-spacing", kSlotGame,
       [](CVelmora& e) {
         e.saveData->pageBlocks[e.currentMessageLayerName] = {
             CScriptBlock("font", 0,
                          {{"kerning", "2000"}, {"spacemiddle", "65536"}, {"spacebottom", "65536"}}),
             CScriptBlock("link", 0, {{"label", "x"}}), CScriptBlock("print", 0, {{"data", "AA"}}),
             CScriptBlock("/link", 0)};
       }},
      // Layers that each show the game's picture (1 MiB) and edit it, a copy each: twice
      // as many as the target's replay budget takes.
      {"edited-pictures", kSlotGame,
       [](CVelmora& e) {
         for (int i = 0; i < 64; ++i) {
           const std::string id = "p" + std::to_string(i);
           e.saveData->layerRecords[id] = {CScriptBlock("lyc", 0, {{"id", id}, {"file", kGamePicture}}),
                                           CScriptBlock("lyedit", 0, {{"id", id}, {"mode", "negative"}})};
         }
       }},
      // Show tweens (field 59) of many entries over a page of text.
      {"show-tweens", kSlotGame,
       [](CVelmora& e) {
         CTextLayer::CTweenInfo tween;
         tween.property = CTextLayer::CTweenInfo::PROPERTY_ALPHA;
         tween.offset = 255;
         tween.duration = 1000;
         tween.delaystep = 10;
         e.showTweens[e.currentMessageLayerName].assign(3000, tween);
         e.saveData->pageBlocks[e.currentMessageLayerName] = {
             CScriptBlock("print", 0, {{"data", kPageOfText}})};
       }},
      // The debugging modes (fields 9 and 39) at their most.
      {"debug-modes", kSlotGame,
       [](CVelmora& e) {
         e.debugMode = 2;
         e.debugLevel = 3;
       }},
      // Saves that one protection alone stops: the player's own save (which nothing
      // filters) jumping to a script of the save folder, or through a link of the game
      // folder that leads out, meets the check of the script's name as it is opened...
      {"own-jump-saves-script", kSlotGame, QueuedJump("saves\\evil.iet"), true},
      {"own-jump-link-out", kSlotGame, QueuedJump(kLinkOut), true},
      // ... a save from elsewhere doing the same meets the filter's check of the names
      // first, in the queue, in an event block and in a push handler...
      {"jump-saves-script", kSlotGame, QueuedJump("saves\\evil.iet")},
      {"events-saves-script", kSlotGame,
       [](CVelmora& e) {
         e.eventBlocks[CVelmora::EVENT_AUTOMODE_IN] = Block("setonautomodein", {{"file", "saves\\evil.iet"}});
         e.pushHandlers[13] = Block("setonpush", {{"key", "13"}, {"file", "saves\\evil.iet"}});
         e.caret.queue.push_back(Block("exec", {{"command", "automode"}}));
       }},
      // ... and a cursor through the link, the filter's check of the scripts it stands in.
      {"cursor-link-out", kSlotGame, CursorIn(kLinkOut)},
      // A record and an event block whose handler reaches outside, each with what sets
      // it off: the filter drops them from a save from elsewhere; the player's own runs
      // them.
      {"record-handler", kSlotGame, TweenHandler("file", {{"mode", "write"}})},
      {"own-record-handler", kSlotGame, TweenHandler("file", {{"mode", "write"}}), true},
      {"event-handler", kSlotGame, AutoModeRunsLua},
      {"own-event-handler", kSlotGame, AutoModeRunsLua, true},
      // A game that keeps its saves in its own folder: a save over the boot script, queued
      // and from a tween's end (which jumps to the boot script first). The player's own
      // save meets only the check that no save replaces a file that is no save.
      {"queued-save-boot", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("save", {{"file", "main.iet"}}));
       },
       false, true},
      {"own-queued-save-boot", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("save", {{"file", "main.iet"}}));
       },
       true, true},
      {"record-save-boot", kSlotGame, TweenHandler("save", {{"file", "main.iet"}}), false, true},
      // Cursors in a save file named as a script, in the save folder and in its name
      // made a script's.
      {"cursor-save-file", kSlotGame, CursorIn(kSaveNamedAsScript)},
      {"cursor-saves-slash", kSlotGame, CursorIn("saves/")},
      {"cursor-saves-backslash", kSlotGame, CursorIn("saves\\")},
      {"cursor-saves-dot", kSlotGame, CursorIn("saves/.")},
      // A browser sent to a file, beside the game's browser block whose address the
      // game computes.
      {"queued-openbrowser", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("openbrowser", {{"url", "file:///etc/passwd"}}));
       }},
      // A cursor waiting for an end that nothing will bring.
      {"wait-without-end", kSlotGame,
       [](CVelmora& e) {
         e.caret.status = CVelmora::WAIT;
         e.caret.waitUntil = 0;
       }},
      // Work without bound in the evaluation of inert var blocks.
      {"queued-evaluation-work", kSlotGame, QueuedEvaluationWork},
      // Literal copies of the game's thumbnail blocks, the file set by an inert var block
      // to the boot script, in a game that keeps its saves in its own folder.
      {"queued-thumbnail-boot", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("takess", {}));
         e.caret.queue.push_back(Block("var", {{"name", "shot"}, {"data", "main.iet"}}));
         e.caret.queue.push_back(Block("savess", {{"file", "$shot"}, {"width", "16"}, {"height", "12"}}));
       },
       false, true},
      // The same into the bare name of the game's folder archive (a name whose last
      // part has a dot keeps it as it is), with the cursor on the game's call of its
      // chapter there; into a numbered part of its bare-named archive, with the cursor on
      // the call of that one's chapter; and over a picture the game shipped.
      {"queued-thumbnail-folder-archive", kSlotGame, QueuedThumbnail("./scenario", kCallFolderArchive), false,
       true},
      {"queued-thumbnail-archive-part", kSlotGame, QueuedThumbnail("data.001", kCallBareArchive), false,
       true},
      {"queued-thumbnail-shipped-picture", kSlotGame, QueuedThumbnail(kSmallPicture, ""), false, true},
      // File operations chosen by a variable (file_crc of a file outside the game), and a
      // literal copy of the game's save-date block with its file set outside the game.
      {"queued-file-operations-by-variable", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("var", {{"name", "sx"}, {"data", "file_crc"}}));
         e.caret.queue.push_back(
             Block("var", {{"name", "r"}, {"system", "$sx"}, {"file", Outside("x.wav")}}));
         e.caret.queue.push_back(Block("var", {{"name", "slot"}, {"data", Outside("secret.png")}}));
         e.caret.queue.push_back(Block("var", {{"system", "file_update_time"}, {"file", "$slot"}}));
       }},
      // A cursor in a timed wait whose end the save holds (added to the archive below).
      {"cursor-saved-wait-end", kSlotGame, [](CVelmora& e) { e.caret.status = CVelmora::WAIT; }},
      {"own-debug-modes", kSlotGame,
       [](CVelmora& e) {
         e.debugMode = 2;
         e.debugLevel = 3;
       },
       true},
      // What a save from elsewhere brings goes on living in the game after the load:
      // a backlog page that runs code and fetches a script, listed and run again by the
      // game's own `tag`...
      {"backlog-rebuilt-reaching", kSlotGame,
       [](CVelmora& e) {
         RecordBacklogPage(e, {Block("lua", {}), Block("httpget", {{"url", "http://127.0.0.1:9/evil.iet"},
                                                                   {"filename", "evil.iet"},
                                                                   {"file", "evil.iet"}})});
         RunFrom(e, kBacklogRebuild);
       }},
      // ... a page block whose key holds the commas of a handler: inert as it is, a tween
      // whose handler reaches outside once its text is read back...
      {"page-rebuilt-key-handler", kSlotGame,
       [](CVelmora& e) {
         CScriptBlock tween = Block(
             "lytween", {{"id", "mark"}, {"param", "left"}, {"from", "0"}, {"to", "1"}, {"time", "10"}});
         tween.params["handler,file,mode,write,zz"] = "v";
         e.saveData->pageBlocks[e.currentMessageLayerName].push_back(tween);
         RunFrom(e, kPageRebuild);
       }},
      // ... a link whose handler writes the player's ending, which the game builds again
      // as its own from the listing of its page...
      {"page-rebuilt-link-handler-var", kSlotGame,
       [](CVelmora& e) {
         e.saveData->pageBlocks[e.currentMessageLayerName] = {Block("link", {{"file", "main.iet"},
                                                                             {"label", "wait"},
                                                                             {"handler", "var"},
                                                                             {"name", kPlayersEnding},
                                                                             {"data", "999999"}}),
                                                              Block("print", {{"data", "\x82\xa0"}}),
                                                              Block("/link")};
         RunFrom(e, kPageRebuild);
       }},
      // ... a tween's handler with 64 "$" parameters, each a text where the record is
      // replayed ("$$$p") and 64 MiB of work where the handler runs...
      {"record-handler-work", kSlotGame,
       [](CVelmora& e) {
         SetCompileWork(e, 8);
         e.variables->SetString("r", "$$$p");
         CScriptBlock::Params handler = {{"name", "w"}, {"data", "1"}};
         for (int i = 0; i < 64; ++i) handler["p" + std::to_string(i)] = "$r";
         TweenHandler("var", handler)(e);
       }},
      // ... records that the budget refuses, each 64 MiB of work, which the player's own
      // save written afterwards brings back unweighed...
      {"refused-records-saved-again", kSlotGame,
       [](CVelmora& e) {
         SetCompileWork(e, 8);
         std::vector<CScriptBlock>& records = e.saveData->layerRecords["w"];
         records = {Block("lyc", {{"id", "w"}, {"width", "2"}, {"height", "2"}, {"color", "FF0000"}})};
         for (int i = 0; i < 40; ++i) records.push_back(Block("lyprop", {{"id", "w"}, {"left", "$$$p"}}));
       }},
      // ... the cursor on the game's load of the slot a variable names, which names the
      // save itself...
      {"cursor-reload-self", kSlotGame,
       [](CVelmora& e) {
         e.variables->SetString("slot", kSlotFile);
         RunFrom(e, kReload);
       }},
      // ... an array size of the save that implode loops over, queued with no delimiter
      // and in the game's own implode...
      {"queued-implode-saved-size", kSlotGame,
       [](CVelmora& e) {
         e.variables->SetString("saved.size", "2147483647");
         e.caret.queue.push_back(
             Block("var", {{"name", "j"}, {"system", "implode"}, {"source", "saved"}, {"delimiter", ""}}));
         RunOn(e);
       }},
      {"cursor-implode-saved-size", kSlotGame,
       [](CVelmora& e) {
         e.variables->SetString("saved.size", "2147483647");
         RunFrom(e, kArrays);
       }},
      // ... a text of 4 Mi commas exploded into as many variables, and a short one into
      // game-wide ones...
      {"queued-explode-commas", kSlotGame,
       [](CVelmora& e) {
         QueueDoubled(e, "t", ",", 22);
         e.caret.queue.push_back(Block("var", {{"name", "e"}, {"system", "explode"}, {"source", "$t"}}));
         RunOn(e);
       }},
      {"queued-explode-game-wide", kSlotGame,
       [](CVelmora& e) {
         QueueDoubled(e, "t", ",", 6);
         e.caret.queue.push_back(Block("var", {{"name", "g.e"}, {"system", "explode"}, {"source", "$t"}}));
         RunOn(e);
       }},
      // ... and the player's other data erased, set by inert var blocks, and added or set
      // by the variables the save holds.
      {"queued-delete-all", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("var", {{"system", "delete"}}));
         RunOn(e);
       }},
      {"queued-players-data", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("var", {{"name", kPlayersEnding}, {"data", "lost"}}));
         e.caret.queue.push_back(Block("var", {{"name", kPlayersSetting}, {"data", "0"}}));
         RunOn(e);
       }},
      // The backlog's state written into the player's data by blocks of other tags: a
      // page's annotation, the page count and the page shown (none: -1), queued and as a
      // tween's end handler.
      {"queued-backlog-players-data", kSlotGame,
       [](CVelmora& e) {
         e.backlog->Record(*e.stage->currentMessageLayer, {}, {Block("print", {{"data", "\x82\xa0"}})}, false,
                           "the save's text");
         e.caret.queue.push_back(Block("backloglayer", {{"page", "0"}, {"get_page_annotation", "g.route"}}));
         e.caret.queue.push_back(Block("backloglayer", {{"get_page_size", kPlayersVolumes[0]}}));
         e.caret.queue.push_back(Block("backloglayer", {{"get_displayed_page_min", kPlayersVolumes[1]}}));
         RunOn(e);
       }},
      {"record-handler-backlog-players-data", kSlotGame,
       TweenHandler("backloglayer",
                    {{"get_page_size", kPlayersVolumes[0]}, {"get_displayed_page_max", kPlayersEnding}})},
      {"variables-players-data", kSlotGame, nullptr, false, false, false,
       [](const std::string& archive) {
         return WithVariablesAdded(
             archive, {{"g.added", "1"}, {kPlayersSettings + "added", "1"}, {kPlayersEnding, "forged"}});
       }},
      // Saves that one protection alone stops: a chain whose rounds each do the same
      // work, in the player's own save, which passes a parameter's bound...
      {"own-chain-past-the-bound", kSlotGame, OwnChainPastTheBound, true},
      // ... blocks each far within the bound, which pass the budget of a save from
      // elsewhere together...
      {"queued-work-past-the-budget", kSlotGame, QueuedWorkPastTheBudget},
      // ... the compile of a sum that inert blocks doubled, within the budget by what it
      // was once charged and stopped at a block's own bound, and the loads in a row of a
      // save of many small variables that loads itself, each within the budget by what it
      // was once charged...
      {"queued-compile-doubled-sum", kSlotGame, QueuedCompileOfADoubledSum},
      {"cursor-reload-self-many-variables", kSlotGame,
       [](CVelmora& e) {
         for (int i = 0; i < 20000; ++i) e.variables->SetString("m" + std::to_string(i), "1");
         e.variables->SetString("slot", kSlotFile);
         RunFrom(e, kReload);
       }},
      // ... a load that the program was asked to end before, whose records no block
      // makes...
      {"stop-before-load", kSlotGame, nullptr, false, false, true},
      // ... blocks of a save from elsewhere that the game's own save keeps, loaded later
      // as the player's...
      {"queued-behind-the-games-save", kSlotGame, QueuedBehindTheGamesSave},
      // ... the checksum of a file of the player's by an operation that a variable
      // chooses...
      {"queued-checksum-by-variable", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("var", {{"name", "sx"}, {"data", "file_crc"}}));
         e.caret.queue.push_back(
             Block("var", {{"name", "r"}, {"system", "$sx"}, {"file", kSaveFolder + "\\private.dat"}}));
         RunOn(e);
       }},
      // ... pictures of the game's, each taking most of the budget of pixels of a save
      // from elsewhere, shown by queued blocks under ids of their own...
      {"queued-pictures-past-the-budget", kSlotGame,
       [](CVelmora& e) {
         for (size_t i = 0; i < std::size(kLargePictures); ++i)
           e.caret.queue.push_back(
               Block("lyc", {{"id", "q" + std::to_string(i)}, {"file", kLargePictures[i]}}));
         RunOn(e);
       }},
      // ... sounds of the game's whose setups take most of the budget of a save from
      // elsewhere: one played by queued blocks under twenty ids, then the other...
      {"queued-sounds-past-the-budget", kSlotGame,
       [](CVelmora& e) {
         for (int i = 0; i < 20; ++i)
           e.caret.queue.push_back(
               Block("seplay", {{"id", "s" + std::to_string(i)}, {"file", kNearBoundSounds[0]}}));
         e.caret.queue.push_back(Block("seplay", {{"id", "other"}, {"file", kNearBoundSounds[1]}}));
         RunOn(e);
       }},
      // ... a movie over the game that a click would not end...
      {"queued-unskippable-movie", kSlotGame,
       [](CVelmora& e) {
         e.caret.queue.push_back(Block("video", {{"file", "movie.mpg"}, {"skip", "0"}}));
         RunOn(e);
       }},
      // ... a page block whose value a NUL byte cuts short where its listing is read back,
      // with the cursor on the game's rebuild of the page...
      {"page-block-cut-by-nul", kSlotGame,
       [](CVelmora& e) {
         e.saveData->pageBlocks[e.currentMessageLayerName].push_back(
             Block("link", {{"file", "main.iet"}, {"label", std::string("wait\0,handler,var", 17)}}));
         RunFrom(e, kPageRebuild);
       }},
      // ... the parameters of one block of the player's own save, each far within the
      // bound, which pass it together...
      {"own-parameters-past-the-bound", kSlotGame, OwnParametersPastTheBound, true},
      // ... blocks held on a call frame and a key of a load whose load of itself in a row
      // spends its budget...
      {"cursor-reload-self-held", kSlotGame,
       [](CVelmora& e) {
         HoldBlocksToRunLater(e);
         e.variables->SetString("slot", kSlotFile);
         RunFrom(e, kReload);
       }},
      // ... and blocks that a spent budget refused, held on a call frame and a key.
      {"spent-budget-held-blocks", kSlotGame, SpentBudgetWithHeldBlocks},
  };
  // The games and what they put beside them lie in a temporary folder of the tool's.
  const test::TempDir root;
  const test::ScopedEnv temporaryRoot("TMPDIR", root.Native().c_str());
  for (const Seed& seed : seeds) {
    std::string archive = SavedArchive(seed.script, seed.change);
    // A cursor in a timed wait whose end (24.8 days) the save holds.
    if (std::string(seed.name) == "cursor-saved-wait-end") archive = WithCursorWaitEnd(archive, 2147482647);
    if (archive.empty()) {
      std::fprintf(stderr, "%s: the game did not start or save\n", seed.name);
      return 1;
    }
    if (seed.rewrite) archive = seed.rewrite(archive);
    const std::string input = MakeSlotInput({seed.own, seed.savesInGame, seed.stopFirst, archive});
    std::ofstream(folder + seed.name, std::ios::binary)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  // A header and nothing else.
  std::ofstream(folder + "header-only", std::ios::binary);
  return 0;
}
