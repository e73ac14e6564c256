/*
 * Fetches one http, https or file address at a time through libcurl's multi interface, which works
 * in small steps instead of blocking until the end. Get starts a request and Poll or Wait moves it
 * on; libcurl calls OnHeader and OnData from inside those steps. Backend owns the curl handles and
 * gathers the answer's headers, while the HttpTransfer it refers to is handed the body, the pace
 * checks and the final result, refusals included.
 */
#include "platform/io/HttpClient.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

// The steady clock does not jump when the system time is set, so differences between two readings
// are true durations. A single reading means nothing by itself.
double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void InitCurlOnce() {
  // The static runs curl_global_init once for the process, however many clients are made; a
  // failure is logged for each of them.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) Log::Line("http: libcurl failed to start");
}

bool AllowedScheme(const std::string& url) {
  for (const char* scheme : {"http://", "https://", "file://"}) {
    if (url.rfind(scheme, 0) == 0) return true;
  }
  return false;
}

// "ETag: \"abc\"\r\n" read as name "etag" and value "\"abc\"".
bool HeaderIs(const std::string& line, const char* name, std::string& value) {
  // `name` must be given in lower case, since only the line's letters are lowered. The size test
  // comes first so that line[n] exists: for "etag", n is 4 and line[4] must be the colon. `value`
  // is left alone when the header is another one.
  const std::size_t n = std::strlen(name);
  if (line.size() <= n || line[n] != ':') return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  }
  std::size_t begin = n + 1, end = line.size();
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
  value = line.substr(begin, end - begin);
  return true;
}

}  // namespace

// libcurl's handles of one request, and the headers of the answer on the way.
struct HttpClient::Backend {
  explicit Backend(HttpTransfer& t) : transfer(t), multi(curl_multi_init()), easy(curl_easy_init()) {}
  // The easy handle leaves the multi handle before either is cleaned up, the order libcurl asks
  // for. The header list goes last, because the easy handle points to it until then.
  ~Backend() {
    if (easy && multi) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (headers) curl_slist_free_all(headers);
  }
  bool Start(const std::string& url, const Options& options);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
  long Status() const;
  long long Length() const;
  void PollOnce();
  void CheckMessages();

  // Only a reference, so the transfer must outlive this backend.
  HttpTransfer& transfer;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpTransfer::Answer answer;
};

bool HttpClient::Backend::Start(const std::string& url, const Options& options) {
  if (!multi || !easy) {
    transfer.Refuse("libcurl could not make a request");
    return false;
  }
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  // Redirects leave out file, which the first address may use, so a server cannot send the client
  // on to a local file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Every encoding libcurl decodes is asked for, and an answer compressed unasked is decoded too.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  // When libcurl finds the size over this limit it ends with CURLE_FILESIZE_EXCEEDED, which
  // CheckMessages reports as TooLarge.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limits().maxBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Backend::OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Backend::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "tiles/1");
  if (url.rfind("file://", 0) != 0 && !options.ifNoneMatch.empty()) {
    headers = curl_slist_append(headers, ("If-None-Match: " + options.ifNoneMatch).c_str());
  }
  // The range is of the plain bytes, so it asks for no encoding.
  if (const std::size_t from = transfer.askedFrom()) {
    // An offset of 500 becomes "500-", from byte 500 to the end. If-Range makes the server send
    // the whole body instead when its version is no longer the one named.
    curl_easy_setopt(easy, CURLOPT_RANGE, (std::to_string(from) + "-").c_str());
    headers = curl_slist_append(headers, ("If-Range: " + options.ifRange).c_str());
    // A header set by hand replaces the one libcurl would build from CURLOPT_ACCEPT_ENCODING
    // above.
    headers = curl_slist_append(headers, "Accept-Encoding: identity");
  }
  // libcurl keeps the pointer and does not copy the list, so the list stays in the backend until
  // the destructor.
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    transfer.Refuse("libcurl could not start the request");
    return false;
  }
  return true;
}

// Each answer on the way (a redirect, then the body's) starts with its status line.
std::size_t HttpClient::Backend::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto& answer = static_cast<Backend*>(self)->answer;
  const std::string line(data, size * count);
  // Starting afresh keeps a redirect's etag from being taken for that of the final answer.
  if (line.rfind("HTTP/", 0) == 0) answer = {};
  // The chain is used for its effect: it stops at the first header that matches, so a line fills
  // at most one field.
  HeaderIs(line, "content-range", answer.contentRange) || HeaderIs(line, "etag", answer.etag) ||
      HeaderIs(line, "last-modified", answer.lastModified);
  return size * count;
}

std::size_t HttpClient::Backend::OnData(char* data, std::size_t size, std::size_t count, void* self) {
  auto* backend = static_cast<Backend*>(self);
  HttpTransfer& transfer = backend->transfer;
  const std::size_t bytes = size * count;
  // The first block of the body is the moment when the status and length of the final answer are
  // known. An answer without a body never comes here, and CheckMessages completes it.
  if (!transfer.IsBodyStarted()) {
    backend->answer.status = backend->Status();
    transfer.SetLength(backend->Length());
    if (!transfer.StartBody(backend->answer)) return 0;
  }
  // Short of the bytes given, libcurl ends the transfer with a write error.
  return transfer.Take(data, bytes, NowSeconds()) ? bytes : 0;
}

long HttpClient::Backend::Status() const {
  // Stays 0 when there is no response code, as with a file address.
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

long long HttpClient::Backend::Length() const {
  // libcurl gives -1 when the length is not known.
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}

void HttpClient::Backend::PollOnce() {
  int running = 0;
  const CURLMcode code = curl_multi_perform(multi, &running);
  if (code != CURLM_OK) {
    transfer.Fail(HttpTransfer::Fault::Transport, curl_multi_strerror(code));
    return;
  }
  // Messages are read before the pace check, so a transfer that has just ended is not failed as
  // too slow. The pace is checked here as well as in OnData's path, because a silent server never
  // causes OnData to run.
  CheckMessages();
  if (!transfer.IsRunning()) return;
  transfer.SetLength(Length());
  transfer.CheckPace(NowSeconds());
}

void HttpClient::Backend::CheckMessages() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy) continue;
    const CURLcode done = msg->data.result;
    // Read again for answers that had no body, where OnData never set it.
    answer.status = Status();
    if (done == CURLE_OK) {
      transfer.Complete(answer);
    } else {
      transfer.Fail(done == CURLE_FILESIZE_EXCEEDED    ? HttpTransfer::Fault::TooLarge
                    : done == CURLE_BAD_CONTENT_ENCODING ? HttpTransfer::Fault::Undecodable
                                                         : HttpTransfer::Fault::Transport,
                    curl_easy_strerror(done));
    }
    // This multi handle carries a single request, so its one closing message is all there is to
    // wait for.
    return;
  }
}

HttpClient::HttpClient() { InitCurlOnce(); }

// Defined here because Backend is a complete type only in this file, and delete needs that to run
// its destructor.
void HttpClient::DeleteBackend::operator()(Backend* backend) const { delete backend; }

void HttpClient::Get(const std::string& url, const Options& options) {
  // The previous request goes first, since its backend would refer to the same transfer_ that
  // Begin is given next.
  Release();
  // A file is continued only over http, from a version the server can name.
  transfer_.Begin(url, options, limits_, url.rfind("file://", 0) != 0, NowSeconds());
  if (!AllowedScheme(url)) {
    // Refused after Begin, so that the refusal belongs to this request and not to the one before.
    transfer_.Refuse("only http, https and file addresses are fetched");
    return;
  }
  backend_.reset(new Backend(transfer_));
  if (!backend_->Start(url, options)) {
    DropIfDone();
    return;
  }
  // The first step is taken at once; in a fixed-step run the whole transfer therefore happens
  // inside Get.
  Poll();
}

void HttpClient::Poll() {
  if (!backend_) return;
  backend_->PollOnce();
  // A fixed-step run waits for the transfer within the frame: no game time passes while the
  // network works, so the transfer ends at the same frame in every run. The stall limit still
  // ends a silent server.
  while (Time::isFixedStep() && transfer_.IsRunning()) {
    // Sleeps until the network has something to do, at most 50 ms, so the loop neither spins nor
    // leaves the pace unchecked for long.
    curl_multi_poll(backend_->multi, nullptr, 0, 50, nullptr);
    backend_->PollOnce();
  }
  // Done only after PollOnce has returned, as curl handles must not be cleaned up from inside
  // their own callbacks.
  DropIfDone();
}

// Sleeps for up to `ms` or until there is network activity, then takes one step; the request may
// still be running afterwards.
void HttpClient::Wait(int ms) {
  if (!backend_) return;
  curl_multi_poll(backend_->multi, nullptr, 0, ms, nullptr);
  backend_->PollOnce();
  DropIfDone();
}

}  // namespace tiles
