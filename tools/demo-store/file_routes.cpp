/*
 * Serves the scenario's files under /files/ and misbehaves on request, so that a client's download
 * code can be tested against bad servers and networks. HandleFile records the request, waits out a
 * stall, takes the fault for this one request and settles status, headers and byte range.
 * ByteSource then supplies the bytes, and the sender built by MakeSender is called by httplib
 * again and again, each call writing one chunk at the offset reached. Faults that change the
 * reply's head are applied in HandleFile, those that act during the transfer in the sender.
 * Nothing but the Controls state is carried from one request to the next.
 */
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "content.h"
#include "store_service.h"

namespace demostore {
namespace {

// Upper bound of one read and one write, so the sender's buffer stays small however large the file
// is.
constexpr std::size_t kChunk = 64 * 1024;

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Where the bytes of one response come from: a literal, a file on disk or generated content.
class ByteSource {
 public:
  // A "body" switch wins over the file's own content and brings its own size. Returns null only
  // when a file on disk cannot be opened. Each response gets its own source, so the FILE position
  // that Read moves is not shared between transfers.
  static std::shared_ptr<ByteSource> For(const DeliveredFile& file, const FileFault& fault) {
    auto source = std::make_shared<ByteSource>();
    if (fault.body) {
      source->literal_ = *fault.body;
    } else if (file.content) {
      source->literal_ = *file.content;
    } else if (file.source) {
      source->file_.reset(std::fopen(file.source->c_str(), "rb"));
      if (!source->file_) return nullptr;
    } else {
      source->seed_ = VersionSeed(file.file, fault.version);
    }
    source->size_ = fault.body ? fault.body->size() : fault.size.value_or(file.size);
    source->identity_ = fault.body     ? ContentSeed(*fault.body)
                        : file.content ? ContentSeed(*file.content)
                        : file.source  ? ContentSeed(*file.source)
                                       : source->seed_;
    return source;
  }

  std::uint64_t Size() const { return size_; }
  // Changes whenever the served bytes change (content, version or length).
  std::uint64_t Identity() const { return identity_ ^ (size_ * 0x9E3779B97F4A7C15ULL); }

  // The caller keeps offset + length within the source. A disk read that comes up short returns
  // false, which makes the sender end the transfer rather than send filler bytes.
  bool Read(std::uint64_t offset, char* out, std::size_t length) {
    if (literal_) {
      literal_->copy(out, length, offset);
      return true;
    }
    if (file_) {
      return fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) == 0 &&
             std::fread(out, 1, length, file_.get()) == length;
    }
    GenerateContent(seed_, offset, out, length);
    return true;
  }

 private:
  std::optional<std::string> literal_;
  std::unique_ptr<FILE, FileClose> file_;
  std::uint64_t seed_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t identity_ = 0;
};

// The validator header of a reply for the served bytes; empty name when the fault hides it.
std::pair<std::string, std::string> ValidatorHeader(const FileFault& fault,
                                                    const ByteSource& source) {
  if (fault.validator == "none") return {};
  if (fault.validator == "last_modified") {
    // One distinct day per version of the bytes: enough for a client to see a change.
    static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    // 28 keeps the day valid, and the table starts with Thursday because 1 January 2026 is one. A
    // remainder of 9 gives kDays[2] and day 10: "Sat, 10 Jan 2026".
    const std::uint64_t day = source.Identity() % 28;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u Jan 2026 08:00:00 GMT", kDays[day % 7],
                  static_cast<unsigned>(day + 1));
    return {"Last-Modified", text};
  }
  char tag[40];
  // The quotes are part of the value, as HTTP requires of an entity tag, and If-Range is later
  // compared with them included.
  std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(source.Identity()));
  return {"ETag", tag};
}

// Parses a single "bytes=first-last", "bytes=first-" or "bytes=-suffix" range.
// nullopt: no usable range (serve the whole file); a first beyond the end is reported as size.
std::optional<std::pair<std::uint64_t, std::uint64_t>> ParseRange(const std::string& header,
                                                                  std::uint64_t size) {
  // Both ends of the result are inclusive. For a size of 1000, "bytes=200-299" gives (200, 299),
  // "bytes=-100" gives (900, 999), "bytes=900-5000" gives (900, 999) and "bytes=1000-" gives
  // (1000, 1000), which the caller answers with 416.
  const std::string prefix = "bytes=";
  if (header.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rangeSpec = header.substr(prefix.size());
  // Several ranges would need a multipart reply; HTTP lets a server ignore the header and send
  // everything instead.
  if (rangeSpec.find(',') != std::string::npos) return std::nullopt;
  const auto dash = rangeSpec.find('-');
  if (dash == std::string::npos) return std::nullopt;
  // std::stoull throws on text that is no number and on values above 64 bits; both count as no
  // usable range.
  try {
    const std::string firstText = rangeSpec.substr(0, dash);
    const std::string lastText = rangeSpec.substr(dash + 1);
    if (firstText.empty()) {
      if (lastText.empty()) return std::nullopt;
      const std::uint64_t suffix = std::stoull(lastText);
      if (suffix == 0) return std::make_pair(size, size);
      // A suffix longer than the file means all of it: 500 of 100 bytes gives (0, 99).
      return std::make_pair(size > suffix ? size - suffix : 0, size - 1);
    }
    const std::uint64_t first = std::stoull(firstText);
    std::uint64_t last = lastText.empty() ? size - 1 : std::stoull(lastText);
    // Must come before last is used: for an empty file size - 1 wraps round to the largest value,
    // and this return keeps it from mattering.
    if (first >= size) return std::make_pair(size, size);
    if (last >= size) last = size - 1;
    if (last < first) return std::nullopt;
    return std::make_pair(first, last);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Zero or less means wait until the store stops. Sleeping in short steps lets a long stall notice
// the stop flag, which nobody signals.
void SleepUnlessStopping(const Controls& controls, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!controls.stopping && (seconds <= 0 || std::chrono::steady_clock::now() < until)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Sends [start, start + length) of the source, applying reset, stall and throttle switches.
// Returns a provider body shared by the fixed-length and the chunked form.
auto MakeSender(StoreService& service, std::shared_ptr<ByteSource> source, FileFault fault,
                std::uint64_t start, std::uint64_t length) {
  struct Progress {
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    bool stalled = false;
  };
  // Shared by pointer because httplib may copy the callable, and every copy has to see the same
  // start time and stall state.
  auto progress = std::make_shared<Progress>();
  return [&service, source, fault, start, length, progress](std::size_t offset,
                                                            httplib::DataSink& sink) {
    // The offset counts body bytes of this reply from zero, also for a range; start is added only
    // when reading. The reset and stall positions are therefore relative to the reply, not to the
    // file.
    if (offset >= length) return true;
    std::uint64_t limit = length;
    if (fault.resetAt) limit = std::min<std::uint64_t>(limit, *fault.resetAt);
    if (fault.stallAt && !progress->stalled && offset >= *fault.stallAt) {
      // Remembered so that the stall happens once; later offsets all lie past stallAt and would
      // stall again at every chunk.
      progress->stalled = true;
      SleepUnlessStopping(service.controls, fault.stallSeconds);
      if (service.controls.stopping) return false;
    }
    // With resetAt 100000 and a body of 200000, the calls send 65536 and 34464 bytes, and the
    // third ends up here.
    if (offset >= limit) return false;  // closes the connection short of the announced length
    // Until the stall has happened, chunks end exactly at stallAt, so the client holds that many
    // bytes when the silence begins.
    if (fault.stallAt && !progress->stalled) limit = std::min<std::uint64_t>(limit, *fault.stallAt);
    std::size_t chunk = kChunk;
    if (fault.throttle > 0) {
      // About a tenth of a second's worth per chunk, and at least one byte so that tiny rates
      // still advance. At 100000 bytes per second a chunk is 10000 bytes, and the one at offset
      // 40000 is due 0.4 s after the start.
      chunk = static_cast<std::size_t>(
          std::max<std::uint64_t>(1, std::min<std::uint64_t>(kChunk, fault.throttle / 10)));
      const double due = static_cast<double>(offset) / static_cast<double>(fault.throttle);
      // Measured from the start and not from the last write, so delays do not add up; after a
      // stall the transfer catches up without sleeping.
      const auto at =
          progress->began + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(due));
      std::this_thread::sleep_until(at);
    }
    if (limit > offset)
      chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, limit - offset));
    std::string buffer(chunk, '\0');
    if (!source->Read(start + offset, buffer.data(), chunk)) return false;
    if (fault.corrupt) {
      // The position is in the whole file, so each range that covers it shows the same wrong byte.
      // For 1000 bytes it is 500, which is index 100 in a chunk starting at 400. Flipping all bits
      // makes sure the byte differs.
      const std::uint64_t wrong = source->Size() / 2;
      if (wrong >= start + offset && wrong < start + offset + chunk) {
        buffer[static_cast<std::size_t>(wrong - start - offset)] ^= static_cast<char>(0xFF);
      }
    }
    return sink.write(buffer.data(), chunk);
  };
}

void HandleFile(StoreService& service, const httplib::Request& req, httplib::Response& res) {
  service.controls.Record(req);
  // Recorded first, so a test sees the request arrive while it is held.
  if (!service.controls.WaitWhileStalled("files")) return;
  const std::string name = req.matches[1].str();
  const DeliveredFile* file = nullptr;
  for (const auto& candidate : service.scenario.files) {
    if (candidate.file == name) file = &candidate;
  }
  if (file == nullptr) {
    res.status = 404;
    res.set_content("no such file", "text/plain");
    return;
  }
  // Taken only once the file is known, so requests for unknown names use up no counts. httplib
  // sends HEAD requests to GET handlers as well, so they count too.
  FileFault fault = service.controls.TakeFault(name, file->fault);
  // Ranges are answered here, not by the HTTP library, so that a fault can ignore them.
  auto& ranges = const_cast<httplib::Request&>(req).ranges;
  // Only the parsed list is emptied; the Range header itself stays and is read further down.
  ranges.clear();
  if (fault.redirect) {
    res.status = 302;
    res.set_header("Location", *fault.redirect);
    return;
  }
  // A status that comes with a body goes on instead, so that the body is sent through the same
  // path as a file, under that status.
  if (fault.status && !fault.body) {
    res.status = *fault.status;
    res.set_content("fault status " + std::to_string(*fault.status), "text/plain");
    return;
  }
  auto source = ByteSource::For(*file, fault);
  if (!source) {
    res.status = 500;
    res.set_content("cannot open the file", "text/plain");
    return;
  }
  const std::uint64_t size = source->Size();
  std::uint64_t first = 0;
  std::uint64_t length = size;
  res.status = fault.status.value_or(200);
  if (fault.acceptRanges.value_or(!fault.ignoreRange)) res.set_header("Accept-Ranges", "bytes");
  const auto [validatorName, validator] = ValidatorHeader(fault, *source);
  if (!validatorName.empty()) res.set_header(validatorName, validator);
  // If-Range: the range holds only while the client's copy is of the bytes served now.
  const bool rangeStillValid =
      !req.has_header("If-Range") || req.get_header_value("If-Range") == validator;
  if (!fault.ignoreRange && rangeStillValid && req.has_header("Range")) {
    if (auto range = ParseRange(req.get_header_value("Range"), size)) {
      if (range->first >= size) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("", "text/plain");
        return;
      }
      res.status = 206;
      // The two wrong replies leave first and length as they are, so the whole file follows.
      if (fault.rangeReply == "from_zero") {
        res.set_header("Content-Range",
                       "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size));
      } else if (fault.rangeReply == "star") {
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
      } else {
        first = range->first;
        // The last byte is inclusive: 200 to 299 is 100 bytes.
        length = range->second - range->first + 1;
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                            std::to_string(range->second) + "/" +
                                            std::to_string(size));
      }
    }
  }
  // The length check matters because length - 1 would wrap round for an empty body. The cut falls
  // between 0 and length - 1, so it always leaves the body incomplete.
  if (fault.resetRandom > 0 && length > 0) {
    // One generator per thread, as handlers run on several threads and the engine has no locking.
    thread_local std::mt19937_64 random{std::random_device{}()};
    if (std::uniform_real_distribution<double>(0, 1)(random) < fault.resetRandom) {
      const std::uint64_t at = std::uniform_int_distribution<std::uint64_t>(0, length - 1)(random);
      fault.resetAt = fault.resetAt ? std::min(*fault.resetAt, at) : at;
    }
  }
  // Copies the fault, so it has to follow the random reset chosen above.
  auto sender = MakeSender(service, source, fault, first, length);
  if (fault.noLength) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [sender, length](std::size_t offset, httplib::DataSink& sink) {
                                       if (offset >= length) {
                                         // The sender writes nothing at the end; without done()
                                         // the closing chunk would not be sent and the client
                                         // would keep waiting.
                                         sink.done();
                                         return true;
                                       }
                                       return sender(offset, sink);
                                     });
  } else if (length == 0) {
    res.set_content("", "application/octet-stream");
  } else {
    res.set_content_provider(static_cast<std::size_t>(length), "application/octet-stream",
                             [sender](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               return sender(offset, sink);
                             });
  }
}

}  // namespace

// The pattern takes a single path segment, and the name is only compared with the scenario's
// files, never opened as a path. The service is held by reference and must outlive the server's
// use of the handler.
void RegisterFileRoutes(httplib::Server& server, StoreService& service) {
  server.Get(R"(/files/([^/]+))", [&service](const httplib::Request& req, httplib::Response& res) {
    HandleFile(service, req, res);
  });
}

}  // namespace demostore
