#include "engine/savedata/csavedata.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "classes/config/cdynamicvariables.h"
#include "classes/file/cfile.h"
#include "classes/graphics/screenchanges.h"
#include "classes/serialize/cserializer.h"
#include "classes/serialize/serializerextensions.h"
#include "classes/system/replacefile.h"
#include "classes/system/systemutil.h"
#include "engine/cvelmora.h"
#include "engine/savedata/csavefileheader.h"
#include "engine/savedata/csavefilequeue.h"
#include "engine/savedata/csavefolderscope.h"
#include "engine/savedata/ctweeninfoserializer.h"
#include "engine/savedata/globaldata.h"
#include "engine/savedata/savemark.h"
#include "platform/file/native_file.h"
#include "platform/file/private_file.h"

namespace velmora {
namespace {

constexpr size_t kReadPiece = 64u * 1024u;

// Why the key is not the player's alone, as the key's log line says it.
const char* WhyNotPrivate(platform::PrivacyProblem::Kind kind) {
  using Kind = platform::PrivacyProblem::Kind;
  switch (kind) {
    case Kind::kFileNotRegular:
      return "鍵が通常のファイルではない（リンクなど）";
    case Kind::kFileOtherOwner:
      return "鍵がほかのユーザーのファイルである";
    case Kind::kFileOpenToOthers:
      return "鍵にほかのユーザーの権限がある";
    case Kind::kFolderNotFolder:
      return "鍵のフォルダーが通常のフォルダーではない（リンクなど）";
    case Kind::kFolderOtherOwner:
      return "鍵のフォルダーがほかのユーザーのものである";
    case Kind::kFolderWritableByOthers:
      return "鍵のフォルダーにほかのユーザーも書き込める";
    case Kind::kNone:
      break;
  }
  return "鍵がユーザー本人だけのものではない";
}

}  // namespace

bool CSaveData::ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
  CFile file;
  platform::FileInfo info;
  {
    CSaveFolderScope folder(false, CSaveFolderScope::Queued::kIgnore);
    if (queue_->Find(platform::ToAbsoluteNativePath(name), bytes)) return false;
    info = platform::GetFileInfo(name);
    // Told by its size, a file too large to be a save costs no read.
    if (info.size <= static_cast<int64_t>(kMaxFileSize) && file.Open(name.c_str())) return true;
  }
  if (!file.IsOpen()) {
    engine_->Log(1, "%s: 壊れているため、読み込みません。", name.c_str());
    return true;
  }
  bytes.clear();
  // Room for the last read too, which finds the end: a file read whole is never copied.
  bytes.reserve(static_cast<size_t>(std::max<int64_t>(info.size, 0)) + kReadPiece);
  for (;;) {
    const size_t start = bytes.size();
    bytes.resize(start + kReadPiece);
    const uint32_t got = file.Read(bytes.data() + start, static_cast<uint32_t>(kReadPiece));
    bytes.resize(start + got);
    if (got == 0) break;
    // One that grew since its size was told is read no further than a save can be.
    if (bytes.size() > kMaxFileSize) {
      engine_->Log(1, "%s: 壊れているため、読み込みません。", name.c_str());
      return true;
    }
  }
  return false;
}

bool CSaveData::ReadSaveFile(const std::string& name) {
  // A load's own work is measured as a block's is: for the loads in a row it follows, or
  // for the load from elsewhere it begins (ReadState gives it one), or for nothing. The
  // game-wide files it reads again are part of it.
  CForeignLoads& loads = engine_->foreignLoads;
  std::optional<CForeignLoadClock::Scope> measured;
  if (!readingState_) measured.emplace(loads.clock, loads.LoadsInARow(engine_->TakenInputs()));
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(name, bytes)) return true;
  CSaveFileHeader header;
  if (header.Parse(bytes.data(), bytes.size())) return true;
  const uint8_t* payload = bytes.data() + CSaveFileHeader::kSize;
  const uint32_t payloadSize = static_cast<uint32_t>(bytes.size() - CSaveFileHeader::kSize);

  switch (header.kind) {
    case 'G':
    case 'X':
      if (ReadGlobalData(header.kind, payload, payloadSize, engine_->readBlocks, *engine_->variables))
        return true;
      break;
    case 'S': {
      // The game-wide files are read at every start and every load: one that holds a
      // game state would restart itself for ever. Nor does a load start inside a load
      // (a hook's).
      if (name == "saveg.dat" || name == "system.dat" || readingState_) return true;
      // A load that follows one from elsewhere before the player's input takes from its
      // budget (foreignloads.h).
      if (!loads.TakeLoad(bytes.size(), engine_->TakenInputs())) {
        LogRefusedInARow(name);
        return true;
      }
      const Origin origin = mark_.IsOwn(bytes.data(), bytes.size()) ? Origin::kOwn : Origin::kForeign;
      // Nor one from elsewhere past the count of a row.
      if (origin == Origin::kForeign && !loads.TakeLoadFromElsewhere(engine_->TakenInputs())) {
        if (loads.TellPastMostLoads())
          engine_->Log(1,
                       "%s: 外から来たセーブのロードが入力のないまま続けて%u回を超えるため、読み込みません。",
                       name.c_str(), static_cast<unsigned>(CForeignLoads::kMostLoadsInARow));
        return true;
      }
      readingState_ = true;
      // The player's own saves loading as outside data is told, with its reason.
      if (mark_.LastKey() == CSaveMark::Key::kNotPrivate || mark_.LastKey() == CSaveMark::Key::kWrongSize)
        ReportKey(mark_.LastKey());
      CSerializer archive;
      archive.SetData(payload, payloadSize);
      const bool refused = ReadState(archive, name, origin, bytes.size());
      readingState_ = false;
      // The state read rebuilt the screen, even in part: it is drawn whole again.
      MarkScreenChanged();
      if (refused) return true;
      break;
    }
    default:
      // A kind this engine does not know holds nothing for it.
      break;
  }
  engine_->CallLuaHandler(CVelmora::LuaHandler::kLoad, CLua::Arguments{{"file", name}});
  return false;
}

void CSaveData::LogRefusedInARow(const std::string& name) {
  const CForeignLoadWork* row = engine_->foreignLoads.LoadsInARow(engine_->TakenInputs());
  engine_->Log(1,
               "%s: 外から来たセーブのロードに入力のないまま続くロードの処理時間が合計%uミリ秒を超えるため、"
               "読み込みません。",
               name.c_str(), static_cast<unsigned>(row ? row->Limit() / 1000000 : 0));
  // The refusal spent the budget of the loads in a row.
  engine_->DropSpentForeignBlocks();
}

void CSaveData::ReadGlobalFile(const std::string& name) {
  if (!ReadSaveFile(name)) return;
  CSaveFolderScope folder;
  const platform::FileInfo info = platform::GetFileInfo(name);
  if (!info.exists) return;  // a first start
  if (info.isDirectory) {
    engine_->Log(1, "%s: フォルダのため、読み書きできません。", name.c_str());
    return;
  }
  const std::string kept = name + ".bad";
  if (RenameGameFile(name, kept, FileNamer::kEngine)) {
    engine_->Log(1, "%s: 読み込めません。", name.c_str());
  } else {
    engine_->Log(1, "%s: 読み込めないため、%s として残しました。", name.c_str(), kept.c_str());
  }
}

CSaveData::CSaveData(CVelmora* engine) : engine_(engine), queue_(std::make_unique<CSaveFileQueue>()) {
  // No writer touches the key by a name an expression chose.
  SetPlayerKeyPath(CSaveMark::KeyPath());
  // The registry is the process's and keeps what it is given: one is enough for every
  // engine.
  static const bool registered = (RegisterSerializerExtension(new CTweenInfoSerializer()), true);
  (void)registered;
}

CSaveData::~CSaveData() = default;

void CSaveData::ClearRecords() {
  layerRecords.clear();
  pageStartProperties.clear();
  pageStartSettings.clear();
  pendingSettings.clear();
  pageBlocks.clear();
  soundEffectBlocks.clear();
  musicRecorded = false;
  musicBlock = CScriptBlock();
}

void CSaveData::SaveGlobalData(bool force, Writing writing) {
  ReportFailedWrites();
  CVelmoraVariables& variables = *engine_->variables;
  if (!force && !variables.IsGlobalChanged()) return;

  CSerializer game;
  WriteGameData(game, engine_->readBlocks, variables);
  if (WriteSaveFile("saveg.dat", &game, 'G', writing)) {
    engine_->Log(1, "saveg.dat: 書き込めません。");
  } else {
    variables.SetGlobalChanged(false);
  }

  CSerializer system;
  WriteSystemData(system, variables);
  if (WriteSaveFile("system.dat", &system, 'X', writing)) engine_->Log(1, "system.dat: 書き込めません。");
}

bool CSaveData::WriteSaveFile(const std::string& name, CSerializer* serializer, char kind, Writing writing,
                              FileNamer namer) {
  engine_->CallLuaHandler(CVelmora::LuaHandler::kSave, CLua::Arguments{{"file", name}});
  std::string header;
  CSaveFileHeader(kind).AppendTo(header);
  const bool marked = kind == 'S' && serializer && TakeMarkKey();
  if (marked) CSaveMark::Reserve(*serializer);
  const CBinaryStream::CMemoryInfo* archive = serializer ? serializer->GetData() : nullptr;
  // A file that no load would read back would only take the place of one that can be.
  if (archive && archive->size > kMaxFileSize - header.size()) return true;
  const size_t markAt = marked && archive ? CSaveMark::Find(archive->data, archive->size) : CSaveMark::kNone;
  const Sha256Digest mark =
      markAt == CSaveMark::kNone ? Sha256Digest{} : mark_.Sign(header, archive->data, archive->size, markAt);
  CSaveFolderScope folder(true, CSaveFolderScope::Queued::kIgnore);
  // A save folder that cannot be made takes nothing; the game folder is not its stand-in.
  if (!folder.Entered() && !CDynamicVariables::GetInstance()->GetString("SaveDataPath").empty()) return true;
  // Through a temporary file and a rename: a crash or a full disk never costs the
  // save that was there. The file's temporary is its own: an earlier write of it
  // finishes first. A write that waits for the disk here lands after every queued one.
  const std::string path = platform::ToAbsoluteNativePath(name);
  if (writing == Writing::kNow) {
    CSaveFileQueue::WaitForAll();
    if (RefusesToReplace(name)) return true;
    CReplacingFile file;
    if (file.Open(name, namer, WrittenContent::kSave) || file.Write(header.data(), header.size()))
      return true;
    if (archive) {
      const size_t split = markAt == CSaveMark::kNone ? archive->size : markAt;
      if (file.Write(archive->data, split)) return true;
      if (split != archive->size &&
          (file.Write(mark.data(), mark.size()) ||
           file.Write(archive->data + split + mark.size(), archive->size - split - mark.size())))
        return true;
    }
    return file.Commit();
  }
  queue_->WaitFor(path);
  if (RefusesToReplace(name)) return true;
  auto file = std::make_unique<CReplacingFile>();
  if (file->Open(name, namer, WrittenContent::kSave)) return true;
  std::vector<uint8_t> bytes(header.begin(), header.end());
  if (archive) bytes.insert(bytes.end(), archive->data, archive->data + archive->size);
  if (markAt != CSaveMark::kNone) std::copy(mark.begin(), mark.end(), bytes.begin() + header.size() + markAt);
  queue_->Push(path, name, std::move(file), std::move(bytes));
  return false;
}

bool CSaveData::TakeMarkKey() {
  const CSaveMark::Key key = mark_.TakeKeyForMarking();
  if (key == CSaveMark::Key::kReady) return true;
  ReportKey(key);
  return false;
}

void CSaveData::ReportKey(CSaveMark::Key key) {
  // Said once: every save of the run is written the same way.
  if (markKeyReported_ || key == CSaveMark::Key::kReady || key == CSaveMark::Key::kMissing) return;
  markKeyReported_ = true;
  // The key lies outside every game: its path is shown as Linux writes it.
  const std::string path = platform::NativePathForLog(CSaveMark::KeyPath());
  if (key == CSaveMark::Key::kInsideGame) {
    engine_->Log(1,
                 "%s: 鍵の置き場所がゲームかセーブのフォルダの中にあるため、セーブデータに印を付けません。",
                 path.c_str());
    return;
  }
  if (key == CSaveMark::Key::kWrongSize) {
    // The key's copy brings the marks back; a new key never would, so none is made
    // until the player removes this one.
    const std::string quoted = platform::NativePathForLog(platform::ShellQuoted(CSaveMark::KeyPath()));
    engine_->Log(1,
                 "%s: 鍵が空か、長さが%uバイトではないため、鍵を使わず、セーブデータに印を付けません。"
                 "印のあるセーブデータも、ほかから来たものとして読み込みます。"
                 "直すには: 鍵の控えを %s に戻すと、これまでのセーブデータが本人のものに戻ります。"
                 "控えがなければ rm %s で消すと、次のセーブで新しい鍵が作られ、"
                 "これまでのセーブデータはほかから来たものとして読み込まれます。",
                 path.c_str(), static_cast<unsigned>(CSaveMark::kSize), quoted.c_str(), quoted.c_str());
    return;
  }
  if (key != CSaveMark::Key::kNotPrivate) {
    engine_->Log(1, "%s: 鍵を作れないため、セーブデータに印を付けません。", path.c_str());
    return;
  }
  const platform::PrivacyProblem& problem = mark_.KeyPrivacyProblem();
  const std::string format = std::string("%s: ") + WhyNotPrivate(problem.kind) +
                             "ため、鍵を使わず、セーブデータに印を付けません。直すには: %s";
  const std::string fix = platform::NativePathForLog(problem.fix);
  engine_->Log(1, format.c_str(), path.c_str(), fix.c_str());
}

bool CSaveData::RefusesToReplace(const std::string& name) {
  if (!HoldsOtherThanASave(name)) return false;
  engine_->Log(1, "%s: セーブデータではないファイルのため、上書きしません。", name.c_str());
  return true;
}

void CSaveData::ReportFailedWrites() {
  for (const std::string& name : queue_->TakeFailures()) {
    engine_->Log(1, "%s: 書き込めません。", name.c_str());
    if (name == "saveg.dat") engine_->variables->SetGlobalChanged(true);
  }
}

}  // namespace velmora
