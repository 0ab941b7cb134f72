// The backlog tags: where the backlog's scroll view stands in the layer tree, whether
// cleared pages are recorded and with their fonts, the scroll view's margins, and the
// backlog's state read into script variables.
#include "engine/cvelmora.h"
#include "engine/savedata/gamestatefields.h"
#include "engine/tags/tagparams.h"

namespace velmora {
namespace {

// On when present with a value other than empty and "0".
bool SwitchOn(const std::string& value) {
  return !value.empty() && value != "0";
}

}  // namespace

void CVelmora::TagBacklogLayer(CScriptBlock& block, bool) {
  if (const std::string* id = FindParam(block, "id")) {
    backlogMessageLayer = AdmittedSettingName(kBacklogMessageLayerField, block, *id);
    NoteSetting(kBacklogMessageLayerField, block);
  }
  if (const std::string* write = FindParam(block, "write")) {
    writeBacklog = SwitchOn(*write);
    NoteSetting(kWriteBacklogField, block);
  }
  if (const std::string* fonts = FindParam(block, "includefont")) {
    backlogIncludeFont = SwitchOn(*fonts);
    NoteSetting(kBacklogIncludeFontField, block);
  }
  if (const std::string* bind = FindParam(block, "bind")) {
    if (SwitchOn(*bind)) {
      // The node shows the backlog itself, so it keeps one page: a second page would
      // be a copy of the whole history.
      if (!backlog->PrepareScroll())
        stage->root->Insert(backlogMessageLayer,
                            std::make_shared<CVelmoraLayer>(stage->surfaceManager, backlog, true));
    } else {
      stage->root->Insert(backlogMessageLayer, nullptr);
      backlog->Close();
    }
  }
  if (FindParam(block, "clear") && backlog->GetFirstPage() == -1) backlog->Clear();

  const int32_t pageCount = static_cast<int32_t>(backlog->GetPages().size());
  if (const std::string* name = FindParam(block, "get_page_size")) variables->SetInt(*name, pageCount);
  if (const std::string* name = FindParam(block, "get_displayed_page_min"))
    variables->SetInt(*name, backlog->GetFirstPage());
  if (const std::string* name = FindParam(block, "get_displayed_page_max"))
    variables->SetInt(*name, backlog->GetLastPage());
  if (const std::string* name = FindParam(block, "get_scroll_max"))
    variables->SetInt(*name, backlog->GetScrollMinimum());
  if (const std::string* page = FindParam(block, "page")) {
    const int32_t index = Atoi32(*page);
    if (index >= 0 && index < pageCount) {
      const CBackLog::CPage& chosen = backlog->GetPages()[static_cast<size_t>(index)];
      if (const std::string* name = FindParam(block, "get_page_annotation"))
        variables->SetString(*name, chosen.annotation);
      if (const std::string* name = FindParam(block, "get_page_offset"))
        variables->SetInt(*name, chosen.offset);
    }
  }
  if (const std::string* margin = FindParam(block, "set_margin_top")) backlog->SetMarginTop(Atoi32(*margin));
  if (const std::string* margin = FindParam(block, "set_margin_middle"))
    backlog->SetMarginMiddle(Atoi32(*margin));
  if (const std::string* margin = FindParam(block, "set_margin_bottom"))
    backlog->SetMarginBottom(Atoi32(*margin));
}

void CVelmora::TagWriteBacklog(CScriptBlock& block, bool) {
  writeBacklog = ParamOn(block, "mode");
  NoteSetting(kWriteBacklogField, block);
}

}  // namespace velmora
