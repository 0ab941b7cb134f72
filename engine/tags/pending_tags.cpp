// Tags whose subsystem has not arrived yet: each logs the message for tags without a
// handler and does nothing else. A subsystem that brings its handlers removes their
// lines here and defines them in its own family file.
#include "engine/cvelmora.h"

namespace velmora {

// Flow and control tags.
void CVelmora::TagDialog(CScriptBlock& block, bool) {
  LogNoHandler(block);
}

// Text, fonts and backlog.
void CVelmora::TagPrint(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagRt(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagRp(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagSceIn(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagSceOut(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagFontDefault(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagFontInit(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagFont(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagFontEnd(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagSceTween(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagProhibit(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagIndent(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagRuby(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagRubyEnd(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagLink(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagLinkEnd(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagLinkReset(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagLinkDisable(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagChgMsg(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagChgMsgEnd(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagBacklogLayer(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagWriteBacklog(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagGlyph(CScriptBlock& block, bool) {
  LogNoHandler(block);
}
void CVelmora::TagIme(CScriptBlock& block, bool) {
  LogNoHandler(block);
}

// Video.
void CVelmora::TagVideo(CScriptBlock& block, bool) {
  LogNoHandler(block);
}

}  // namespace velmora
