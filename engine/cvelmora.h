// The engine object: one per process, created by the main window's create handler
// and deleted with the window.
//
// It owns everything the game needs at run time and every tag handler is one of its
// member functions, reached by name through the tag table. The members are declared
// (and so built) in a fixed order, the stage first; tag handlers, the Lua host, the
// save data and the other subsystems reach them directly.
//
// The operations live in files by concern: construction and the tag table
// (cvelmora.cpp, cvelmora_tagtable.cpp), initialisation (cvelmora_init.cpp), the
// frame update and the states (cvelmora_update.cpp, cvelmora_waits.cpp,
// cvelmora_states.cpp), script loading and dispatch (cvelmora_loadscript.cpp,
// cvelmora_dispatch.cpp) with the budget of saves from elsewhere
// (savedata/foreign/cvelmora_foreignwork.cpp), jumps and calls (cvelmora_jumps.cpp), the log
// (cvelmora_log.cpp), and the tag handlers by family under engine/tags/.
//
// Conventions for code added here: operations that can fail return true on failure.
// Log formats are UTF-8 source text; their arguments are game text (the game's
// character set), and the whole line becomes UTF-8 only at the console.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/variate_generator.hpp>

#include "classes/file/filewrites.h"
#include "classes/geometry/cpoint.h"
#include "classes/geometry/crect.h"
#include "classes/gui/win32/cdialog.h"
#include "classes/gui/win32/iime.h"
#include "classes/gui/win32/itextfield.h"
#include "classes/ipc/cprocesscommunication.h"
#include "classes/layer/cvelmoralayer.h"
#include "classes/layer/layerparams.h"
#include "classes/socket/cserversocket.h"
#include "classes/sound/csoundloaders.h"
#include "classes/sound/csoundmanager.h"
#include "classes/sound/isoundplayerfactory.h"
#include "classes/string/clinering.h"
#include "classes/text/cfontproperty.h"
#include "classes/text/cfontstack.h"
#include "classes/text/ctextlayer.h"
#include "classes/tween/ctweenqueue.h"
#include "engine/backlog/cbacklog.h"
#include "engine/ccaret.h"
#include "engine/compiler/cvelmoraparser.h"
#include "engine/cscriptblock.h"
#include "engine/cvelmoravariables.h"
#include "engine/debug/cdebugactorfactory.h"
#include "engine/enginestatus.h"
#include "engine/http/cvelmorahttp.h"
#include "engine/lua/clua.h"
#include "engine/savedata/csavedata.h"
#include "engine/savedata/foreign/foreignloads.h"
#include "engine/savedata/foreign/replaybudget.h"
#include "engine/savedata/foreign/settingmarks.h"
#include "engine/savedata/globaldata.h"
#include "engine/stage/cstage.h"
#include "engine/tags/var/cvaroperationtable.h"

namespace velmora {

class CInput;
class CLinkableTextLayer;
struct GameScriptNames;
class CMainWindow;

class CVelmora {
 public:
  using STATUS = EngineStatus::STATUS;
  static constexpr STATUS RUNNING = EngineStatus::RUNNING;
  static constexpr STATUS CLICK_WAIT = EngineStatus::CLICK_WAIT;
  static constexpr STATUS TRANSITION = EngineStatus::TRANSITION;
  static constexpr STATUS STOP = EngineStatus::STOP;
  static constexpr STATUS WAIT = EngineStatus::WAIT;
  static constexpr STATUS HIDDEN = EngineStatus::HIDDEN;
  static constexpr STATUS BACKLOG = EngineStatus::BACKLOG;
  static constexpr STATUS VIDEO = EngineStatus::VIDEO;
  static constexpr STATUS HTTP = EngineStatus::HTTP;
  static constexpr STATUS DIALOG = EngineStatus::DIALOG;
  static constexpr STATUS HELD = EngineStatus::HELD;
  static constexpr STATUS RESTORING = EngineStatus::RESTORING;
  static constexpr STATUS EXIT = EngineStatus::EXIT;
  using CCaret = velmora::CCaret;
  class CVelmoraKeyConfig;

  // A mode icon of a message layer: the layer at `path` is shown while its mode is on
  // (automode and backlog tags). Saved with the game state: field 1 enabled, 2 path.
  class CIconInfo : public ISerializable {
   public:
    CIconInfo() = default;
    CIconInfo(bool enabled, std::string path) : enabled(enabled), path(std::move(path)) {}

    void Save(CSerializer& into) const override;
    void Load(CSerializer& from) override;

    bool enabled = false;
    std::string path;
  };
  // The click-wait glyph settings of a message layer (glyph tag): the layer shown at a
  // click wait (the line glyph) and the one shown before a page break (the page
  // glyph), each where it stands in the tree or, with inText, carried after the text
  // at its position. Saved with the game state under the field ids 1 to 9 in the
  // order of the members, each position as x then y.
  class CGlyphInfo : public ISerializable {
   public:
    void Save(CSerializer& into) const override;
    void Load(CSerializer& from) override;

    bool inText = false;
    bool lineEnabled = false;
    bool pageEnabled = false;
    std::string linePath;
    std::string pagePath;
    CPoint linePos;
    CPoint pagePos;
  };

  // Blocks kept by the engine and run when their event happens (the seton... tags).
  enum EVENT_BLOCK {
    EVENT_AUTOMODE_IN,
    EVENT_AUTOMODE_OUT,
    EVENT_COMMANDSKIP_IN,
    EVENT_COMMANDSKIP_OUT,
    EVENT_CONTROLSKIP_IN,
    EVENT_CONTROLSKIP_OUT,
    EVENT_HIDE_IN,
    EVENT_HIDE_OUT,
    EVENT_BACKLOG_IN,
    EVENT_BACKLOG_OUT,
    EVENT_DIRCHG,
    EVENT_BLOCK_COUNT,
  };

  // A tag handler, called on this engine with the block and whether the engine itself
  // issued it (a replay while a save is restored).
  using TagHandler = void (CVelmora::*)(CScriptBlock&, bool);
  using TagTable = std::unordered_map<std::string, TagHandler>;
  using Script = CVelmoraParser::Blocks;
  using LabelTable = CVelmoraParser::Labels;
  using TweenInfos = std::vector<CTextLayer::CTweenInfo>;
  using FrameCallback = std::function<void()>;

  // The input singleton must exist (the key configuration takes it). `window` may be
  // null where no window exists (tests).
  explicit CVelmora(CMainWindow* window);
  ~CVelmora();
  CVelmora(const CVelmora&) = delete;
  CVelmora& operator=(const CVelmora&) = delete;

  // Puts the engine into the state of a fresh game and compiles the boot script; true
  // when the boot script cannot be found.
  bool Init();
  // How many of the player's inputs the game took so far (CInput::TakenPresses).
  uint64_t TakenInputs() const;
  // Nothing more of a load from elsewhere whose budget is spent runs: the blocks it left
  // waiting for their turn go, so that no save the player makes later keeps them:
  // queued, deferred, bound to an engine event or a key, and the handlers that layers,
  // tweens, sounds and links hold (BoundEventBlock) with their records.
  void DropSpentForeignBlocks();
  // The block is one of a load from elsewhere whose budget is spent: it does not run,
  // nor jump, wherever it waited.
  bool IsOfSpentLoad(const CScriptBlock& block) {
    return block.foreignLoad != 0 && foreignLoads.Find(block.foreignLoad).Spent();
  }
  // The variables of a loaded game take the place of the running game's. A block that
  // runs (the load tag's own, or one that ran it) keeps its work meter in force on the
  // old store until it returns: the old store goes once no meter is in force.
  void ReplaceVariables(std::unique_ptr<CVelmoraVariables> loaded);
  // A write that a block left for later (a slider's variable as it is dragged, a reply's
  // or a dialog's variables, the text typed for the ime tag), made with the store's gate
  // as the block had it: closed when the block was the load `foreignLoad`'s from
  // elsewhere (CScriptBlock::foreignLoad, kept with the write), open for 0. A refusal is
  // logged under `command`, the block's tag.
  void WriteAsLoad(uint32_t foreignLoad, const std::string& command,
                   const std::function<void(CVelmoraVariables&)>& write);

  // One frame at the clock time `now` (ms): the services' per-frame work, the play
  // mode keys, then the state machine.
  void Update(uint32_t now);
  void Draw();
  STATUS GetStatus() const { return caret.GetStatus(); }
  // Changes the state with its side effects; ignored while a save is being restored.
  void SetState(STATUS status);
  // Returns from a wait to the state before it and runs the deferred event blocks.
  void EndWait();
  void EndTransition();
  bool IsSkipping() const { return skipAllowed && (commandSkip || controlSkip); }
  void SetAutoMode(bool on, bool force);
  void SetAutoModeAllowed(bool allowed);
  // The window is being closed in any state but EXIT.
  void AutosaveOnClose();
  // The window reports a restored size.
  void UpdateTextFieldPosition();
  // The text field's rectangle in window pixels: the game rectangle through the
  // screen fit.
  CRect TextFieldWindowRect() const;
  // Alt+Enter, or the window was maximised.
  void ToggleFullscreen();
  // The software renderer draws: such a window must have the requested size and
  // cannot be resized.
  bool IsSoftwareRendering() const { return stage->softwareRendering; }

  // The click-wait glyph and the fades of the hidden window and the backlog.
  void ShowGlyph();
  void HideGlyph();
  void FadeInLayer(const std::string& path);
  void FadeOutLayer(const std::string& path);

  // What lyprop and the tween tags act on: a node of the tree (a dotted path, or "!"
  // for the root) or a message layer ("~" and its name). `object` is empty when nothing
  // is there.
  struct LayerTarget {
    std::shared_ptr<CVelmoraLayer> node;
    std::shared_ptr<IDisplayObject> object;
    std::string messageLayer;
  };
  LayerTarget FindLayerTarget(const std::string& id) const;
  // Keeps the tween id with the node, or with the stage for a message layer.
  void RememberTween(const LayerTarget& target, int32_t tween);
  // A frame of the anime tag: an image layer with the block's picture, mask and layer
  // parameters; empty (and logged) when a picture does not load.
  std::shared_ptr<ILayer> MakeAnimationFrame(const CScriptBlock& block);
  // Hands the pictures of an image-layer frame back to the surface manager.
  void ReleaseFramePictures(const std::shared_ptr<IDisplayObject>& frame);
  // The picture of the block's parameter `key`, the file `name`, did not load: the
  // budget of pixels in force refused it (`pastBudget`), or the file is missing or of no
  // known format.
  void LogPictureNotLoaded(const CScriptBlock& block, bool pastBudget, const char* key,
                           const std::string& name);

  // Compiles the script once (`name` may become name + ".iet") and runs its embedded
  // Lua; true when no such file exists, or (logged) when the name is not one of the
  // game's own scripts (IsGameScriptName).
  bool LoadScript(std::string& name);
  // Tells in the log, once each, the names under which an open of code found only files
  // that the engine's writers made (writtencodenotes.h).
  void LogWrittenCodeRefusals();
  // Expands the "$" parameters of a copy of the block, traces it, offers it to the
  // Lua tag filter and calls its handler (or runs it as a macro).
  void ProcessTag(CScriptBlock block, bool engineIssued);
  // ProcessTag of a block that a load runs again as the engine's own (a record, a page
  // block, a setting, the music); true when it was refused, for its work, a text too
  // long or the budget of its save from elsewhere: it is then to leave the records, so
  // that no later save brings it back.
  bool ReplayTag(CScriptBlock block);
  // The value of an expression for the Lua function var: evaluated within the work
  // bound of a tag parameter (evaluationwork.h) and giving way to a request to end the
  // program; the empty text, the bound logged, past it.
  std::string EvaluateExpression(const std::string& text);
  // Deletes every compiled script and compiles again the files of the call stack and
  // of the cursor, which keep their indices (F5 in debug mode, debugreload tag).
  void ReloadScripts();
  // ReloadScripts, then a message box, owned by the game window, that warns that the
  // positions may have moved; the engine waits until it is closed.
  void ReloadScriptsAndNotify();

  // How deep calls (and macros, event handlers) may nest: far beyond what any script
  // needs, and a recursion without end stops here instead of when memory runs out. A
  // call past it is refused, the script goes on after the calling block, and so the
  // recursion unwinds.
  static constexpr size_t kMaxCallDepth = 10000;
  bool IsCallStackFull() const { return callStack.size() >= kMaxCallDepth; }

  // How many records a character-tween list (scetween) holds. Every record moves every
  // character of a page, and a game moves a character through a handful of them (a
  // fade, a slide, a scale; there are six properties): 256 is far above that. 256
  // records over a page of 400 characters start some 100,000 tweens, within a page's
  // bound (CTextLayer::kMaxCharTweensPerPage).
  static constexpr size_t kMaxTweenRecordsPerList = 256;

  // True on failure (file or label missing, or for Call a full call stack), changing
  // nothing.
  bool Jump(std::string file, const std::string& label);
  bool Call(const std::string& file, const std::string& label);
  // True when the call stack was empty.
  bool Return();
  // Runs an event block (parameters "file", "label", "call", "handler"); true when
  // it started nothing, as for a block of a spent load from elsewhere.
  bool JumpTo(const CScriptBlock& eventBlock);

  // Who chose the name in the parameter `key` of `block`, whose handler runs now: a "$"
  // expression when the parameter was written with "$" (or the block is one that tag
  // built from a text that an expression made), else the script as it wrote it.
  FileNamer NamerOfParam(const CScriptBlock& block, const char* key) const;
  // Whether the file layer lets the block's parameter `key`, the file `name`, be written
  // (or, `deletes`, deleted) where the current folder is; a refusal is logged with the
  // block and the name (LogRefusedFileWrite). Asks the game's scripts what names their
  // scripts have first (LearnCodeNamesOfAllScripts).
  FileWriteRefusal JudgeParamFileWrite(const CScriptBlock& block, const char* key, const std::string& name,
                                       bool deletes);
  void LogRefusedFileWrite(const CScriptBlock& block, const std::string& name, FileWriteRefusal refusal,
                           bool deletes);
  // True, logged once per engine, when the record of what writers made cannot be kept
  // (writtenfiles.h): a write that a script names is then refused before it begins.
  bool RefusesUnrecordedWrite(const CScriptBlock& block, const std::string& name);
  void LogUnrecordedWrite(const CScriptBlock& block, const std::string& name);
  // Teaches the test of code (codefiles.h) what the game's scripts name as scripts and
  // native libraries: the blocks of a script of the game's, as it compiles; and once per
  // engine, all of the game's scripts (compiled for the look, their Lua not run), so
  // that a name that only a script not run yet gives is known before a writer asks.
  static void LearnCodeNames(const Script& blocks);
  void LearnCodeNamesOfAllScripts();
  // A layer event or the end of a sound: runs the block now in the states 0, 1, 3 and
  // 4, else defers it to the end of the wait. Without penetration a click (type 0) or
  // a rollover (type 1) runs only as the first of its kind in the frame.
  void OnLayerEvent(int32_t type, bool penetration, const CScriptBlock& block);
  void SetSkipAllowed(bool allowed);
  void SetCommandSkip(bool on, bool force);
  void SetControlSkip(bool on, bool force);

  // Writes one line to the log when `level` is at most the debug level. `format` is
  // UTF-8 source text; the arguments are game text.
  void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // A script percentage as 16.16 fixed point (150 gives 0x18000).
  static int32_t PercentToFixed(int32_t percent) { return PercentTo16_16(percent); }

  void RegisterSystemVariables();
  void ApplyVolumes();

  // Tag handlers, in the order of the tag table.
  void TagGoto(CScriptBlock& block, bool engineIssued);
  void TagTag(CScriptBlock& block, bool engineIssued);
  void TagStop(CScriptBlock& block, bool engineIssued);
  void TagJump(CScriptBlock& block, bool engineIssued);
  void TagCall(CScriptBlock& block, bool engineIssued);
  void TagReturn(CScriptBlock& block, bool engineIssued);
  void TagExit(CScriptBlock& block, bool engineIssued);
  void TagLua(CScriptBlock& block, bool engineIssued);
  void TagCallLua(CScriptBlock& block, bool engineIssued);
  void TagCallNative(CScriptBlock& block, bool engineIssued);
  void TagDebug(CScriptBlock& block, bool engineIssued);
  void TagDebugPrint(CScriptBlock& block, bool engineIssued);
  void TagDebugReload(CScriptBlock& block, bool engineIssued);
  void TagDialog(CScriptBlock& block, bool engineIssued);
  // The dialog's result: the answer and the text go to the dialog tag's variables.
  void OnDialogClose(bool ok, const std::string& text);
  void TagCaption(CScriptBlock& block, bool engineIssued);
  void TagStatusBar(CScriptBlock& block, bool engineIssued);
  void TagDirection(CScriptBlock& block, bool engineIssued);
  void TagOpenBrowser(CScriptBlock& block, bool engineIssued);
  void TagKeyConfig(CScriptBlock& block, bool engineIssued);
  void TagMouse(CScriptBlock& block, bool engineIssued);
  void TagAutoSave(CScriptBlock& block, bool engineIssued);
  void TagRClick(CScriptBlock& block, bool engineIssued);
  void TagSave(CScriptBlock& block, bool engineIssued);
  void TagLoad(CScriptBlock& block, bool engineIssued);
  void TagUnison(CScriptBlock& block, bool engineIssued);
  void TagReset(CScriptBlock& block, bool engineIssued);
  void TagSlider(CScriptBlock& block, bool engineIssued);
  void TagUiDel(CScriptBlock& block, bool engineIssued);
  void TagAt(CScriptBlock& block, bool engineIssued);
  void TagWait(CScriptBlock& block, bool engineIssued);
  void TagPrint(CScriptBlock& block, bool engineIssued);
  void TagRt(CScriptBlock& block, bool engineIssued);
  void TagRp(CScriptBlock& block, bool engineIssued);
  void TagSceIn(CScriptBlock& block, bool engineIssued);
  void TagSceOut(CScriptBlock& block, bool engineIssued);
  void TagFontDefault(CScriptBlock& block, bool engineIssued);
  void TagFontInit(CScriptBlock& block, bool engineIssued);
  void TagFont(CScriptBlock& block, bool engineIssued);
  void TagFontEnd(CScriptBlock& block, bool engineIssued);
  void TagSceTween(CScriptBlock& block, bool engineIssued);
  void TagProhibit(CScriptBlock& block, bool engineIssued);
  void TagIndent(CScriptBlock& block, bool engineIssued);
  void TagRuby(CScriptBlock& block, bool engineIssued);
  void TagRubyEnd(CScriptBlock& block, bool engineIssued);
  void TagLink(CScriptBlock& block, bool engineIssued);
  void TagLinkEnd(CScriptBlock& block, bool engineIssued);
  void TagLinkReset(CScriptBlock& block, bool engineIssued);
  void TagLinkDisable(CScriptBlock& block, bool engineIssued);
  void TagChgMsg(CScriptBlock& block, bool engineIssued);
  void TagChgMsgEnd(CScriptBlock& block, bool engineIssued);
  void TagBacklogLayer(CScriptBlock& block, bool engineIssued);
  void TagWriteBacklog(CScriptBlock& block, bool engineIssued);
  void TagGlyph(CScriptBlock& block, bool engineIssued);
  void TagIme(CScriptBlock& block, bool engineIssued);
  // The ime tag's callbacks: every change of the typed text (written as the tag's block,
  // of the load `foreignLoad` from elsewhere or 0, would write it), and Enter.
  void SetVariableText(const std::string& name, const std::string& text, uint32_t foreignLoad);
  void OnImeEnter();
  void TagAutoMode(CScriptBlock& block, bool engineIssued);
  void TagSkip(CScriptBlock& block, bool engineIssued);
  void TagAlreadyRead(CScriptBlock& block, bool engineIssued);
  void TagHide(CScriptBlock& block, bool engineIssued);
  void TagBacklog(CScriptBlock& block, bool engineIssued);
  void TagExec(CScriptBlock& block, bool engineIssued);
  void TagLyc(CScriptBlock& block, bool engineIssued);
  void TagLyDel(CScriptBlock& block, bool engineIssued);
  void TagLyProp(CScriptBlock& block, bool engineIssued);
  void TagLyEvent(CScriptBlock& block, bool engineIssued);
  void TagLyDrag(CScriptBlock& block, bool engineIssued);
  void TagLyEdit(CScriptBlock& block, bool engineIssued);
  void TagLyTween(CScriptBlock& block, bool engineIssued);
  void TagLyTweenDel(CScriptBlock& block, bool engineIssued);
  void TagTweenSet(CScriptBlock& block, bool engineIssued);
  void TagTweenSetEnd(CScriptBlock& block, bool engineIssued);
  void TagAnime(CScriptBlock& block, bool engineIssued);
  void TagSetOn(CScriptBlock& block, bool engineIssued);
  void TagDelOn(CScriptBlock& block, bool engineIssued);
  void TagFlip(CScriptBlock& block, bool engineIssued);
  void TagTrans(CScriptBlock& block, bool engineIssued);
  void TagTakeSs(CScriptBlock& block, bool engineIssued);
  void TagSaveSs(CScriptBlock& block, bool engineIssued);
  void TagSPlay(CScriptBlock& block, bool engineIssued);
  void TagSFadeOut(CScriptBlock& block, bool engineIssued);
  void TagSXFade(CScriptBlock& block, bool engineIssued);
  void TagSFade(CScriptBlock& block, bool engineIssued);
  void TagSePlay(CScriptBlock& block, bool engineIssued);
  void TagSeFadeOut(CScriptBlock& block, bool engineIssued);
  void TagSeFade(CScriptBlock& block, bool engineIssued);
  void TagVoice(CScriptBlock& block, bool engineIssued);
  void TagVoiceEnd(CScriptBlock& block, bool engineIssued);
  void TagVideo(CScriptBlock& block, bool engineIssued);
  // The video tag with id: a frame animation as a layer at that path.
  void PlayMovieLayer(CScriptBlock& block, bool engineIssued);
  // Closes the effect of `id` and forgets the id (the end of an effect's fade-out).
  void CloseSe(const std::string& id);
  void TagVibrate(CScriptBlock& block, bool engineIssued);
  void TagVar(CScriptBlock& block, bool engineIssued);
  void TagIf(CScriptBlock& block, bool engineIssued);
  void TagFile(CScriptBlock& block, bool engineIssued);
  void TagHttpRequest(CScriptBlock& block, bool engineIssued);
  void TagMacroAdd(CScriptBlock& block, bool engineIssued);
  void TagMacroDel(CScriptBlock& block, bool engineIssued);
  // A name without handler: the macro of that name, or the message for undefined tags.
  void TagUnknown(CScriptBlock& block, bool engineIssued);

  // Members, in the order in which they are built.
  std::unique_ptr<CStage> stage;
  bool clickEventDone = false;
  bool rolloverEventDone = false;
  bool autoModeAllowed = false;
  bool autoMode = false;
  std::map<std::string, CIconInfo> autoModeIcons;
  bool skipAllowed = true;
  bool commandSkip = false;
  bool controlSkip = false;
  TagTable tagTable;
  CInput* input;
  std::unique_ptr<CVelmoraKeyConfig> keyConfig;
  std::unique_ptr<IIme> ime;
  std::unique_ptr<ITextField> textField;
  CRect textFieldRect;
  std::unique_ptr<CVelmoraVariables> variables;
  std::shared_ptr<CBackLog> backlog;
  std::unique_ptr<CSaveData> saveData;
  // The loads of saves from elsewhere and the budgets their blocks are weighed against
  // (foreignloads.h).
  CForeignLoads foreignLoads;
  // Spends the budget of `foreign`, when `block` of it passed it: told once, and what the
  // load left to run later goes.
  void SpendForeignBudget(const CScriptBlock& block, CForeignLoadWork& foreign);
  // The budget each such load gets, in nanoseconds of the game thread's processor time:
  // CForeignLoadWork::kBudget unless set.
  uint64_t foreignLoadBudget = CForeignLoadWork::kBudget;
  // The load from elsewhere whose block is running (replayed by its load, or queued,
  // or left to run later): the blocks that run meanwhile (through tag, Lua, a replay)
  // are that load's too. 0 while none is.
  uint32_t foreignLoadInForce = 0;
  // A load is running the blocks it brought back: a request to end the program is
  // heard between them.
  bool replayingLoad = false;
  // The budget of pixels that the pictures made now are weighed against
  // (replaybudget.h): the one a load replays its pages and records within, while it
  // does, else that of the save from elsewhere whose block runs (foreignLoadInForce);
  // null while the game's own blocks run. Asked where pictures are made, never by the
  // dispatch.
  CReplayBudget* PixelBudgetInForce();
  // The budget a load replays its pages and records within, while it does.
  CReplayBudget* replayPixelBudget = nullptr;
  // The settings of the game state that came from elsewhere (settingmarks.h).
  CSettingMarks settingMarks;
  // The block changed the setting of the game-state field `field`, whole or its entry
  // `entry` (a message layer's, a key role's): marked when the block is one from
  // elsewhere, the game's own else.
  void NoteSetting(int32_t field, const CScriptBlock& block);
  void NoteSettingEntry(int32_t field, const CScriptBlock& block, const std::string& entry);
  // The name that a block gives a setting of the field `field` (the current message
  // layer, the backlog's, a macro file, the right-click script): as named, unless the
  // block is one from elsewhere and the setting's rule (settingrules.h) does not admit
  // the name; then the engine's start's (logged once per load).
  std::string AdmittedSettingName(int32_t field, const CScriptBlock& block, const std::string& name);
  // A block made none of the pictures (or some of the characters) it would have: the
  // budget in force had no room. Logged once per load from elsewhere; a replay logs each
  // of its blocks itself.
  void LogPicturesPastBudget(const CScriptBlock& block);
  // The bound of area that the layers made or changed now are charged to (framearea.h):
  // that of the load from elsewhere whose block runs (foreignLoadInForce), replayed or
  // run later; null while the game's own blocks run, replayed or not.
  CFrameArea* FrameAreaInForce();
  // A block made or changed none of the layers it would have: the bound of area in force
  // had no room. Logged once per load from elsewhere.
  void LogFrameAreaPassed(const CScriptBlock& block);
  // Whether a Vorbis decoder's setup may be built (CVorbis::SetupAdmission): the game's
  // own blocks' may; a block from elsewhere's within the sounds' budget of its load
  // (foreignmedia.h), which `held` holds it in.
  bool AdmitsSoundSetup(const VorbisSetupCost& cost, std::shared_ptr<void>& held);
  // Whether a sound player may hold `bytes` for a sound (CDxSound::Admission): the
  // game's own blocks' may; a block from elsewhere's within the bounds of its load's
  // sounds (foreignsounds.h), which `held` holds it in.
  bool AdmitsSoundPlayer(uint64_t bytes, std::shared_ptr<void>& held);
  // When the last sound that did not open was refused by the bounds of the sounds of
  // a load from elsewhere, logs that for `block` (once per load) and is true.
  bool LogSoundPastBounds(const CScriptBlock& block);
  // Work for the start of the next frame update, such as releasing an object from
  // inside its own callback.
  std::vector<FrameCallback> frameCallbacks;
  boost::random::mt19937 randomEngine;
  boost::random::uniform_int_distribution<int32_t> randomRange{0, 65535};
  boost::random::variate_generator<boost::random::mt19937&, boost::random::uniform_int_distribution<int32_t>>
      randomGenerator{randomEngine, randomRange};
  // 0 Shift_JIS, 2 UTF-8.
  int32_t charsetKind = 0;
  std::map<std::string, Script> scripts;
  std::unordered_map<std::string, LabelTable> labels;
  std::vector<std::string> macroFiles;
  // Blocks executed at least once, per script (part of the global data).
  ReadBlockRecord readBlocks;
  bool trackAlreadyRead = true;
  bool lastBlockAlreadyRead = false;
  CCaret caret;
  // Callers' cursors, innermost last.
  // A vector, which keeps its storage as calls return, so that calling allocates
  // nothing once a script has run a while.
  std::vector<CCaret> callStack;
  std::deque<CScriptBlock> deferredEventBlocks;
  bool rclickRequested = false;
  bool hideRequested = false;
  bool backlogRequested = false;
  bool rclickEnabled = false;
  std::string rclickFile = "rclick.iet";
  bool inRClick = false;
  int32_t rclickCallDepth = 0;
  int32_t autoSaveMode = 0;
  std::array<char, 10240> logBuffer{};
  // In debug mode 2, the log lines that wait for the debugger channel (sent once per
  // frame while it is open): only the newest 1 MiB, so that a game that runs without
  // the channel, or writes millions of lines in one frame, keeps no more.
  static constexpr size_t kPendingLogBytes = size_t{1} << 20;
  CLineRing pendingDebuggerLog{kPendingLogBytes};
  int32_t debugMode = 0;
  int32_t debugLevel = 0;
  std::string dialogResultVariable;
  // The load from elsewhere whose dialog block is open (0 for the game's own): its
  // variables are written as that block would write them.
  uint32_t dialogLoad = 0;
  std::string dialogTextVariable;
  int32_t dialogTextLimit = 0;
  bool autoModeStopByClick = true;
  bool autoModeStopByStop = true;
  std::vector<std::string> autoModeSyncSounds;
  bool skipUnread = false;
  std::string currentMessageLayerName;
  std::deque<std::string> messageLayerStack;
  CFontProperty defaultFont;
  // Per message layer, the properties opened by the font tags: the back is the
  // layer's current look, the bottom its base look. A page break keeps a copy, which
  // shares the entries.
  std::map<std::string, CFontStack> fonts;
  const TweenInfos noTextTweens;
  std::map<std::string, TweenInfos> charInTweens;
  std::map<std::string, TweenInfos> charOutTweens;
  std::map<std::string, TweenInfos> showTweens;
  std::map<std::string, TweenInfos> hideTweens;
  bool inRuby = false;
  std::string rubyText;
  std::string rubyBase;
  bool hideEnabled = false;
  std::set<std::string> hideLayers;
  std::string backlogMessageLayer = "backlog";
  bool writeBacklog = true;
  bool backlogIncludeFont = true;
  bool backlogEnabled = false;
  std::set<std::string> backlogHideLayers;
  std::map<std::string, CIconInfo> backlogIcons;
  std::map<std::string, CGlyphInfo> glyphs;
  std::shared_ptr<CVelmoraLayer> glyphNode;
  std::string glyphPath;
  int32_t transitionTween = 0;
  CTweenQueue* tweenSet = nullptr;
  std::set<std::string> tweenSetLayers;
  // A lytween with sync went into the open bracket: /tweenset waits for it.
  bool tweenSetSync = false;
  int32_t screenDirection = 0;
  int32_t screenDirectionPrevious = 0;
  std::map<int32_t, CScriptBlock> pushHandlers;
  std::array<CScriptBlock, EVENT_BLOCK_COUNT> eventBlocks;
  std::unique_ptr<CSoundLoaders> soundLoaders;
  std::unique_ptr<ISoundPlayerFactory> soundPlayerFactory;
  std::unique_ptr<CSoundManager> bgm;
  uint32_t bgmHandle = 0;
  uint32_t bgmPreviousHandle = 0;
  int32_t bgmTween = 0;
  int32_t bgmPreviousTween = 0;
  std::unique_ptr<CSoundManager> se;
  std::map<std::string, uint32_t> seHandles;
  std::map<std::string, int32_t> seTweens;
  // Lua function names (dotted) of the event handlers; empty for none.
  std::string luaOnEnterFrame;
  std::string luaOnClickWaitIn;
  std::string luaOnClickWaitOut;
  std::string luaOnSave;
  std::string luaOnLoad;
  // The events whose Lua handler the engine calls.
  enum class LuaHandler { kEnterFrame, kClickWaitIn, kClickWaitOut, kSave, kLoad };
  // Calls the event's handler, when it names one, with the host and, unless `arguments`
  // is empty, a table of them. A name that came from elsewhere (its field marked,
  // settingmarks.h) runs only as a function of the game's Lua (gamefunctionbyname.h),
  // else the call is skipped, logged once. A handler that fails is logged and cleared.
  void CallLuaHandler(LuaHandler handler, const CLua::Arguments& arguments = {});
  // The game's Lua names the handler of the setEventHandler key `key`: the game's own,
  // unless a block from elsewhere is running. False for a key that names none.
  bool SetLuaHandler(const std::string& key, const std::string& name);
  std::unique_ptr<CVelmoraHttp> http;
  std::unique_ptr<CDebugActorFactory> debugActorFactory;
  std::unique_ptr<CServerSocket> debugServer;
  std::unique_ptr<CLua> lua;
  std::unique_ptr<CProcessCommunication> debugger;
  std::unique_ptr<CDialog> dialog;
  // 0 the video cannot be skipped; 1 role 0 or skipping ends it; 2 role 1 ends it.
  int32_t videoSkipMode = 0;
  // The var tag's operations by the value of its system parameter; the subsystems
  // whose state they read add theirs in FillVarOperations (engine/tags/var_tags.cpp).
  CVarOperationTable varOperations;

 private:
  enum class Next { kDone, kContinue, kEndUpdate };
  // Keys that act at most once per frame, however often the frame's state loop comes
  // back to a waiting state: a script run by the key that ends at once would otherwise
  // be run again and again within the frame.
  struct OncePerFrame {
    bool rightClick = false;
    bool reload = false;
  };

  void FillTagTable();
  void FillVarOperations();
  // Sends the last log lines and "EXIT" to the debugger before the engine goes.
  void SayGoodbyeToDebugger();
  // A handler for tags whose subsystem has not arrived: the message for tags without
  // a handler.
  void LogNoHandler(const CScriptBlock& block);
  // The block does not run: the program is ending.
  void LogClosing(const CScriptBlock& block);
  // The block's call was refused because the call stack is full.
  void LogCallTooDeep(const CScriptBlock& block);
  // A block's work passed its `bound` (a block from elsewhere has a smaller one): the
  // block, when one is given, does not run or stores nothing; without one, the Lua
  // function var gave the empty text.
  void LogWorkBoundPassed(const CScriptBlock* block, uint64_t bound);
  // The blocks of a save from elsewhere passed their budget at `block`: logged, and
  // every block of a spent budget that waits (queued, deferred, an event or key
  // handler) goes.
  void ForeignWorkSpent(const CScriptBlock& block, const CForeignLoadWork& foreign);
  // The callbacks of layers, tweens, sounds and links that hold a spent load's block go.
  void DropSpentBoundHandlers();
  void LogForeignWorkSpent(const CScriptBlock& block, const CForeignLoadWork& foreign);
  // The block's meter `work` ended: logs why the block did not run or stored nothing
  // (a block from elsewhere past its budget is told by RunForeignBlock); true when it
  // was refused (not for the end of the program).
  bool WorkEnded(const CScriptBlock& block, const EvaluationWork& work, CForeignLoadWork* foreign);
  // The budget the block's run is weighed against, or null when it is not weighed: the
  // one of the load from elsewhere that brought the block or left it to run, or of the
  // one whose block runs now (foreignLoadInForce). Asked by every var block: it costs
  // no call.
  CForeignLoadWork* ForeignWorkOf(const CScriptBlock& block) {
    const uint32_t load = block.foreignLoad != 0 ? block.foreignLoad : foreignLoadInForce;
    return load == 0 ? nullptr : &foreignLoads.Find(load);
  }
  // A request to end the program arrived while a load runs its blocks.
  bool LoadStopRequested();
  // A request to end the program (a signal, or the window closed) arrived.
  static bool CloseRequested();
  // The engine's one stop check, which long work asks at intervals: a block's work meter
  // (long evaluations and var operations), picture decodes, pixel edits, screenshots
  // and the fills of looped sounds. True when the program is to end, or while a block
  // of a save from elsewhere runs (or its load), when its load passed its budget
  // (foreignloadwork.h).
  bool StopRequested();
  // StopRequested, for the classes that take a stop check.
  std::function<bool()> StopCheck() {
    return [this] { return StopRequested(); };
  }
  // A text grew beyond the variables' limit, in the block when one is given, which then
  // did not run (blockSkipped) or could not store it.
  void LogTextTooLong(const CScriptBlock* block, bool blockSkipped);
  // The variable store refused an assignment at its bounds, in the var block when one is
  // given.
  void LogVariablesFull(const CScriptBlock* block);
  // The operation of a var block other than a plain assignment.
  void RunVarOperation(CScriptBlock& block);
  // The store's gate refused a block of `foreign`'s, or a write it left for later, the
  // player's data: logged once per load, naming the tag that met it first.
  void LogPlayerDataKept(const std::string& command, const CForeignLoadWork& foreign);
  // A var block of a save from elsewhere was refused to erase every variable, once per
  // load.
  void LogEraseAllKept(const CForeignLoadWork& foreign);
  // The loads from elsewhere that were told so.
  std::set<uint32_t> playerDataKeptLoads_;
  std::set<uint32_t> eraseAllKeptLoads_;
  // The loads from elsewhere whose blocks were told that a name was not admitted.
  std::set<uint32_t> settingNameRefusedLoads_;
  // Per handler's field, the name from elsewhere whose call was last skipped and told.
  std::map<int32_t, std::string> refusedLuaHandlers_;
  // Why the bounds of a load from elsewhere refused the last sound they were asked for,
  // and that load.
  CForeignSounds::Refusal soundRefusal_ = CForeignSounds::Refusal::kNone;
  uint32_t soundRefusedLoad_ = 0;
  // The names the game's scripts give settings (CGameBlockIndex), searched for once.
  std::shared_ptr<const GameScriptNames> gameScriptNames_;
  // A block's copy kept between its runs, where a fresh copy would copy every text: it
  // holds what the last run expanded in place of the "$" parameters, which a run reads
  // from `source`. Allocated apart, so that it stays where it is while its held block
  // moves or is dropped during the run.
  struct KeptRunCopy {
    CScriptBlock block;
    const CScriptBlock* source = nullptr;
    bool inUse = false;
  };
  // What running a script block the first time found, kept for its next runs: the
  // compiled expressions of its "$" parameters, in the order the block lists those
  // parameters, and the handler of its command. The tag table never changes once
  // filled; the command is kept to check the handler against the block that runs
  // (a script compiled again, or a Lua tag filter that renamed it).
  struct HeldBlock {
    std::vector<CCompute::HeldExpression> expressions;
    std::string command;
    TagHandler handler = nullptr;
    // The handler only reads its block (ReadsBlockOnly), so the block may run in a copy
    // kept here between runs.
    bool readsBlockOnly = false;
    std::unique_ptr<KeptRunCopy> runCopy;
    // The block was found in its file's set of read blocks while the record had the
    // generation readMark - 1 (0: not found yet).
    uint64_t readMark = 0;
  };
  // Handlers that leave their block as they were given it: the flow tags and var,
  // which make most of what a script runs.
  static bool ReadsBlockOnly(TagHandler handler);
  const Script* FindScript(const std::string& file) const;
  const LabelTable* FindLabels(const std::string& file) const;
  // FindScript of the cursor's file, remembered until the file or the script list
  // changes: the cursor stays in one file for long runs of blocks.
  const Script* CursorScript();
  // What is held for the block at the cursor, in the script CursorScript has just
  // given; null when no block is there.
  HeldBlock* CursorHeldBlock(const Script* script);
  // ProcessTag on a block the caller owns and gives up: its "$" parameters are
  // expanded in place, with the expressions and handler held for the block when given.
  // True when the block was refused (ReplayTag).
  // `chosen` marks the parameters that an expression chose beside its own "$" ones
  // (ChosenParams).
  bool RunTag(CScriptBlock& block, bool engineIssued, HeldBlock* held = nullptr, uint32_t chosen = 0);
  // RunTag's way for a block of a load from elsewhere, or one that runs while a load
  // replays or such a block runs: weighed against its load's budget and measured.
  bool RunForeignBlock(CScriptBlock& block, bool engineIssued, HeldBlock* held, uint32_t chosen);
  // RunTag's work once the block is known to be weighed against `foreign`, or not (null).
  bool RunBlock(CScriptBlock& block, bool engineIssued, HeldBlock* held, CForeignLoadWork* foreign,
                uint32_t chosen);
  // The parameters of the block whose handler runs that an expression chose: bit p for
  // the parameter at position p, the last bit for that one and every later one.
  struct ChosenParams {
    const CScriptBlock* block = nullptr;
    uint32_t mask = 0;
  };
  static constexpr uint32_t kAllParamsChosen = ~0u;
  static uint32_t ChosenBit(size_t position) { return position < 31 ? 1u << position : 1u << 31; }
  ChosenParams chosenParams_;
  bool allScriptNamesLearned_ = false;
  bool unrecordedWriteLogged_ = false;
  // The handler bound to the block's command, looked up once per held block.
  TagHandler FindHandler(const CScriptBlock& block, HeldBlock* held) const;

  bool PlayModeKeys();
  Next RunNextBlock();
  Next WaitForInput(uint32_t now, OncePerFrame& once);
  Next WaitCommon(uint32_t now);
  Next Transition();
  Next Hidden();
  Next Backlog();
  Next Video();
  Next HttpRequest();
  CLinkableTextLayer* MessageLayerLinks() const;
  void PushCaller();

  // The message tags (engine/tags/message_tags.cpp and its siblings).
  // Appends the block to the current message layer's page blocks.
  void RecordPageBlock(const CScriptBlock& block);
  // A print result of a full page on a page that holds nothing yet.
  bool OverflowsEmptyPage(int32_t result) const;
  // Whether a print, line feed or ruby's result dropped the rest of the block's text:
  // the page holds its most lines or characters (logged once a page), the pixel budget
  // had no room, or the program is ending.
  bool DroppedTheRest(const CScriptBlock& block, int32_t result);
  // Queues a click wait, a page break and `then`.
  void QueueNewPage(const CScriptBlock& then);
  void MakeMessageLayerCurrent(const std::string& name, int32_t attach, const CScriptBlock& block);
  // The text-tween list of a scetween type; null for an unknown type.
  TweenInfos* TextTweenList(const std::string& type);
  // Shows the current page afresh with `tweens` (scein, sceout).
  void ShowPageWith(const TweenInfos& tweens, CScriptBlock& block, bool engineIssued);

  // The cursor's script and its labels as CursorScript found them. Scripts are compiled
  // into the list by LoadScript and removed by ReloadScripts, which both forget them;
  // the list's size catches a list changed from outside.
  struct CursorScriptCache {
    std::string file;
    const Script* script = nullptr;
    size_t listSize = 0;
    std::vector<HeldBlock>* held = nullptr;
    const LabelTable* labels = nullptr;
    // The file's set of read blocks, found again when the record may have dropped it.
    std::set<int32_t>* read = nullptr;
    uint64_t readGeneration = 0;
  };
  // The read blocks of the cursor's file, once CursorScript has found the file.
  std::set<int32_t>& CursorReadBlocks();
  CursorScriptCache cursorScript_;
  // What is held for the scripts' blocks by file, then by block index, found when a
  // block first runs. Each is checked against its text when used, so that a script
  // compiled again never runs the expressions or handler of its old blocks.
  using HeldBlocks = std::unordered_map<std::string, std::vector<HeldBlock>>;
  HeldBlocks heldBlocks_;
  // Held blocks dropped while blocks ran (a handler compiled scripts again): a running
  // block may be their kept copy, so they go when the outermost run ends.
  std::vector<HeldBlocks> droppedHeldBlocks_;
  // Forgets what is held for `file`'s blocks, or for every file's when null.
  void DropHeldBlocks(const std::string* file);
  // The copies of script blocks being run, per nesting of RunNextBlock and per count
  // of parameters (the last count standing for any more): a block assigned to the copy
  // of its depth and count reuses that copy's storage, so that running a script
  // allocates nothing for its blocks once it has run a while.
  static constexpr size_t kRunCopyShapes = 4;
  std::vector<std::unique_ptr<CScriptBlock>> runCopies_;
  size_t runDepth_ = 0;
  // Blocks a load ran since it last read the window system's events (LoadStopRequested).
  uint32_t blocksSinceEventRead_ = 0;
  // The work meters of blocks (BlockMeter), one for each depth of blocks run inside
  // another's handler, how many are in force, and the stores of variables that loads
  // replaced meanwhile (ReplaceVariables).
  class BlockMeter;
  std::vector<std::unique_ptr<EvaluationWork>> blockMeters_;
  size_t blockMetersInUse_ = 0;
  std::vector<std::unique_ptr<CVelmoraVariables>> replacedVariables_;
  // A copy of `source` for the life of this object: the copy kept in `held` when its
  // handler only reads it and no outer run uses it, else the copy of the current depth.
  class RunCopy {
   public:
    RunCopy(CVelmora& engine, const CScriptBlock& source, HeldBlock* held = nullptr);
    ~RunCopy();
    RunCopy(const RunCopy&) = delete;
    RunCopy& operator=(const RunCopy&) = delete;
    CScriptBlock& Block() { return *block_; }

   private:
    // Makes the kept copy `source`'s; false when it is in use or its handler may
    // change its block.
    bool TakeKeptCopy(const CScriptBlock& source, HeldBlock& held);

    CVelmora& engine_;
    CScriptBlock* block_ = nullptr;
    KeptRunCopy* kept_ = nullptr;
  };
};

}  // namespace velmora
