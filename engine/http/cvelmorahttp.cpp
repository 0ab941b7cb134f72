#include "engine/http/cvelmorahttp.h"

#include <cstdio>
#include <vector>

#include "classes/file/cfile.h"
#include "classes/file/cfilename.h"
#include "classes/file/gamepaths.h"
#include "classes/script/cvariables.h"
#include "classes/socket/chttpsocket.h"
#include "classes/socket/cmimemultipart.h"
#include "classes/socket/curl.h"
#include "classes/string/mbstring.h"
#include "engine/cvelmora.h"
#include "engine/tags/tagparams.h"
#include "platform/charset/charset.h"

namespace velmora {
namespace {

constexpr char kStartFailed[] = "ドメインが見つからないか、不正なURLです";
constexpr char kSendFailed[] = "サーバとの通信に失敗しました";
constexpr char kReceiveFailed[] = "サーバからの受信に失敗しました";

// Failures of Flush before a connection was under way: the host was not found, no
// socket could be made, or the connect failed at once. The host is looked up in the
// background, so these can show after the tag has returned.
bool IsStartFailure(int32_t position) {
  return position == 111 || position == 149 || position == 200;
}

std::string Numbered(const char* name, int n) {
  return name + ToString(n);
}

}  // namespace

CVelmoraHttp::CVelmoraHttp(CVelmora* engine) : engine_(engine) {}

CVelmoraHttp::~CVelmoraHttp() = default;

bool CVelmoraHttp::Request(const CScriptBlock& block) {
  if (socket_) return true;
  block_ = block;
  const CUrl url(ParamText(block, "url"));
  socket_ = std::make_shared<CHttpSocket>(url.GetHost().c_str(), url.GetPort());
  socket_->SetAsync(true);

  std::map<std::string, std::string> headers;
  for (int n = 0;; ++n) {
    const std::string* key = FindParam(block, Numbered("header_key", n).c_str());
    const std::string* value = FindParam(block, Numbered("header_value", n).c_str());
    if (!key || !value) break;
    headers[*key] = *value;
  }
  if (const std::string* file = FindParam(block, "filename")) {
    if (!IsInsideGameOrSaveFolder(*file)) {
      engine_->Log(1, "%s(%d): 書き込み先ファイルが作成できません。", engine_->caret.file.c_str(),
                   block.line);
      Fail(-1, kStartFailed);
      return false;
    }
    // Downloaded code never runs, the player's data and the game's own files are no
    // expression's choice, and a file that the record of what writers made cannot take
    // is not made: such a request is refused before it is made.
    if (engine_->JudgeParamFileWrite(block, "filename", *file, false) != FileWriteRefusal::kNone ||
        engine_->RefusesUnrecordedWrite(block, *file)) {
      Fail(-1, kStartFailed);
      return false;
    }
    socket_->SetDownloadFile(*file, engine_->NamerOfParam(block, "filename"));
  } else {
    // The body becomes a variable's text, which holds no more than this.
    socket_->SetMemoryBodyLimit(static_cast<uint32_t>(CVariables::kMaxTextSize));
  }

  const std::string target = url.GetPathAndQuery();
  const bool failed = block.command == "httppost" ? StartPost(target, headers) : StartGet(target, headers);
  if (failed) Fail(-1, kStartFailed);
  return false;
}

bool CVelmoraHttp::StartGet(const std::string& target, const std::map<std::string, std::string>& headers) {
  socket_->SetHeaders(headers);
  return socket_->Get(target.c_str());
}

bool CVelmoraHttp::StartPost(const std::string& target, std::map<std::string, std::string>& headers) {
  std::string form;
  bool firstField = true;
  std::vector<std::unique_ptr<CMimeMultiPart>> parts;
  std::vector<std::unique_ptr<CBinaryStream::CMemoryInfo>> files;
  for (int n = 0;; ++n) {
    const std::string keyName = Numbered("key", n);
    const std::string valueName = Numbered("value", n);
    const std::string fileName = Numbered("file", n);
    const std::string* key = FindParam(block_, keyName.c_str());
    if (!key) break;
    const std::string disposition = "Content-Disposition: form-data; name=\"" + *key + "\"";
    if (const std::string* value = FindParam(block_, valueName.c_str())) {
      if (!firstField) form += "&";
      firstField = false;
      form += *key + "=" + *value;
      parts.push_back(std::make_unique<CMimeMultiPart>(disposition, *value));
    } else if (const std::string* path = FindParam(block_, fileName.c_str())) {
      // What is sent is the game's own or the player's saves, never a file of elsewhere.
      CFile file;
      if (!IsInsideGameOrSaveFolder(*path) || file.Open(path->c_str())) {
        engine_->Log(0, "httppostタグ %sパラメータで指定されたファイルが見つかりません。", fileName.c_str());
        continue;
      }
      const int32_t size = file.GetSize();
      auto bytes = std::make_unique<CBinaryStream::CMemoryInfo>(static_cast<uint32_t>(size > 0 ? size : 0));
      bytes->size = file.Read(bytes->data, bytes->size);
      parts.push_back(std::make_unique<CMimeMultiPart>(
          disposition + "; filename=\"" + CFileName(*path).GetFileName() + "\"", bytes.get()));
      files.push_back(std::move(bytes));
    } else {
      engine_->Log(0, "httppostタグ %sパラメータに対応する %sパラメータまたは %sパラメータがありません。",
                   keyName.c_str(), valueName.c_str(), fileName.c_str());
    }
  }

  if (files.empty()) {
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    socket_->SetHeaders(headers);
    return socket_->Request(target.c_str(), form.c_str(), static_cast<uint32_t>(form.size()));
  }
  std::vector<CMimeMultiPart*> order;
  for (const auto& part : parts) order.push_back(part.get());
  CBinaryStream body;
  headers["Content-Type"] = "multipart/form-data; boundary=" + WriteMultiPart(&body, order);
  socket_->SetHeaders(headers);
  const CBinaryStream::CMemoryInfo* bytes = body.GetMemory();
  return socket_->Request(target.c_str(), reinterpret_cast<const char*>(bytes->data), bytes->size);
}

bool CVelmoraHttp::Update() {
  if (!socket_) return true;
  if (engine_->variables->GetInt("s.http.cancel") != 0) {
    // The request ends with the wait: nothing of it may arrive later.
    socket_.reset();
    return true;
  }
  if (socket_->GetSendingSize() != 0) {
    if (socket_->Flush())
      Fail(IsStartFailure(socket_->GetErrorPosition()) ? -1 : -2,
           IsStartFailure(socket_->GetErrorPosition()) ? kStartFailed : kSendFailed);
    return false;
  }
  char* data = nullptr;
  int length = 0;
  if (socket_->Receive(&data, &length)) {
    delete[] data;
    if (socket_->GetErrorPosition() == CHttpSocket::kBodyOverLimit)
      engine_->Log(1, "%s(%d): [%s] 受信データが%uバイトを超えるため、変数に代入しませんでした。",
                   engine_->caret.file.c_str(), block_.line, block_.command.c_str(),
                   static_cast<unsigned>(CVariables::kMaxTextSize));
    Fail(-3, kReceiveFailed);
    return false;
  }
  // A complete response: a body in memory or a download, either of them empty or not.
  if (socket_->Delivered()) {
    const int32_t status = socket_->GetStatusCode();
    socket_.reset();
    Finish(status, data, data ? static_cast<size_t>(length) : 0);
    delete[] data;
  }
  return false;
}

void CVelmoraHttp::Fail(int32_t code, const char* utf8Message) {
  const std::string message = platform::Utf8ToGameText(utf8Message);
  // Finish reads the socket's failure; the socket goes once the script has its texts.
  Finish(code, message.c_str());
  socket_.reset();
}

bool CVelmoraHttp::Finish(int32_t code, const char* text) {
  return Finish(code, text, text ? std::char_traits<char>::length(text) : 0);
}

bool CVelmoraHttp::Finish(int32_t code, const char* text, size_t length) {
  const std::string codeName = ParamText(block_, "varname_code");
  const std::string dataName = ParamText(block_, "varname_data");
  std::string value = text ? std::string(text, length) : std::string();
  if (code < 0) {
    const int32_t position = socket_ ? socket_->GetErrorPosition() : 0;
    const int32_t error = socket_ ? socket_->GetErrorCode() : 0;
    value += "(" + ToString(position) + "," + ToString(error) + ")";
  }
  // A tag without the names writes nothing; one of a save from elsewhere writes no
  // player's data.
  engine_->WriteAsLoad(block_.foreignLoad, block_.command, [&](CVelmoraVariables& store) {
    if (!codeName.empty()) store.SetInt(codeName, code);
    if (!dataName.empty()) store.SetString(dataName, value);
  });
  return engine_->JumpTo(block_);
}

}  // namespace velmora
