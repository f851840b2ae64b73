// What a hostile or changing server may do to files already on disk: error replies to the size
// probe, a new version published under the same address, wrong answers to a resume, a list that
// names one file twice, files without a length, and download hosts signed by another CA. One table
// against the demo store over TLS; every row states what must be on disk afterwards.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo_store.h"
#include "download/downloader.h"
#include "download/local_files.h"
#include "download/save_folder.h"
#include "transfer_support.h"

namespace downloadtest {
namespace {

using nlohmann::json;

constexpr std::uint64_t kSize = 300000;
constexpr std::uint64_t kPartial = 100000;
constexpr const char* kName = "target.bin";

// One run of the list: the downloaders of the given files, all saved under kName, each driven by
// its own thread the way pool workers drive them.
struct ListRun {
  std::vector<std::vector<int>> states;  // per entry
  std::vector<download::EngineBox> boxes;
};

class TransferIntegrityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const json scenario = {{"files",
                            {{{"name", "kept"}, {"file", "kept.bin"}, {"size", kSize}},
                             {{"name", "versioned"}, {"file", "versioned.bin"}, {"size", kSize}},
                             {{"name", "resumed"}, {"file", "resumed.bin"}, {"size", kSize}},
                             {{"name", "twice"}, {"file", "twice.bin"}, {"size", kSize}},
                             {{"name", "empty"}, {"file", "empty.bin"}, {"size", 0}},
                             {{"name", "chunked"}, {"file", "chunked.bin"}, {"size", kSize}}}}};
    store_ = testsupport::DemoStore::Start(scenario).release();
    // A second host with a CA of its own, which only the "system" trust store knows.
    otherHost_ =
        testsupport::DemoStore::Start(
            json{{"files", {{{"name", "public"}, {"file", "public.bin"}, {"size", kSize}}}}})
            .release();
  }
  static void TearDownTestSuite() {
    delete store_;
    delete otherHost_;
    store_ = otherHost_ = nullptr;
  }
  void TearDown() override {
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
  }

  // Builds the list from (url, file name) entries and drives every entry to its end.
  static ListRun RunList(const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
    download::SetSaveFolder(folder);
    ListRun run;
    RecordingCallback callback;
    std::mutex boxMutex;
    std::vector<std::string> names;
    for (const auto& entry : entries) {
      names.push_back(entry.second);
    }
    const std::vector<bool> repeated = download::RepeatedNames(names);
    std::vector<std::unique_ptr<CDownloader>> downloaders;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      auto downloader = std::make_unique<CDownloader>(entries[i].first, entries[i].second,
                                                      static_cast<int>(i), &callback);
      downloader->SetCaFile(store_->CaFile());
      if (repeated[i]) {
        downloader->RefuseRepeatedName();
      }
      downloader->SetReportBox([&](download::EngineBox box) {
        std::lock_guard lock(boxMutex);
        run.boxes.push_back(box);
      });
      downloaders.push_back(std::move(downloader));
    }
    std::vector<std::thread> workers;
    for (auto& downloader : downloaders) {
      workers.emplace_back([&downloader] { downloader->StartOrResume(); });
    }
    for (auto& worker : workers) {
      worker.join();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      run.states.push_back(callback.States(static_cast<int>(i)));
    }
    return run;
  }

  static ListRun Download(const std::string& folder, const std::string& file) {
    return RunList(folder, {{store_->FileUrl(file), kName}});
  }

  static testsupport::DemoStore* store_;
  static testsupport::DemoStore* otherHost_;
};

testsupport::DemoStore* TransferIntegrityTest::store_ = nullptr;
testsupport::DemoStore* TransferIntegrityTest::otherHost_ = nullptr;

// The file the store serves for `file` at `version`, cut to `size` bytes.
bool HoldsVersion(const std::string& path, const std::string& file, std::uint64_t size,
                  std::uint64_t version = 0) {
  std::error_code error;
  return std::filesystem::file_size(path, error) == size && !error &&
         ReadWholeFile(path) == testsupport::GeneratedFileBytes(file, 0, size, version);
}

struct IntegrityCase {
  const char* label;
  const char* file;
  // Brings disk and store into the state before the run under test.
  std::function<void(const ScratchFolder&)> prepare;
  json fault;  // switched on for the run under test
  int lastState;
  std::function<void(const ScratchFolder&, const ListRun&)> check;
  std::vector<std::string> names = {kName};  // the list's entries (all of `file`)
};

TEST_F(TransferIntegrityTest, FilesOnDiskSurviveWhatTheServerDoes) {
  const download::EngineBox probeBox = download::EngineBox::SizeUnknown;
  // Earlier runs, made the way a user's earlier runs made them.
  const auto complete = [](const char* file) {
    return [file](const ScratchFolder& dir) {
      ASSERT_EQ(Download(dir.Path().string(), file).states[0].back(), CDownloader::StateDone);
    };
  };
  const auto partial = [](const char* file, std::uint64_t bytes, json fault = json::object()) {
    return [file, bytes, fault](const ScratchFolder& dir) mutable {
      fault["reset_at"] = bytes;
      store_->SetFileFault(file, fault);
      ASSERT_EQ(Download(dir.Path().string(), file).states[0].back(), CDownloader::StateFailed);
      store_->SetFileFault(file, json::object());
      ASSERT_TRUE(HoldsVersion(dir / (std::string(kName) + ".tmp"), file, bytes));
    };
  };
  const auto keptFinal = [probeBox](const ScratchFolder& dir, const ListRun& run) {
    EXPECT_TRUE(HoldsVersion(dir / kName, "kept.bin", kSize)) << "the complete file was lost";
    EXPECT_EQ(run.boxes, std::vector<download::EngineBox>{probeBox});
  };
  const auto completeAs = [](const char* file, std::uint64_t size, std::uint64_t version) {
    return [=](const ScratchFolder& dir, const ListRun&) {
      EXPECT_TRUE(HoldsVersion(dir / kName, file, size, version)) << "spliced or short file";
      EXPECT_FALSE(std::filesystem::exists(dir / (std::string(kName) + ".tmp")));
    };
  };

  const IntegrityCase cases[] = {
      {"complete file, probe answered 403",
       "kept.bin",
       complete("kept.bin"),
       {{"status", 403}},
       CDownloader::StateFailed,
       keptFinal},
      {"complete file, probe answered 404",
       "kept.bin",
       complete("kept.bin"),
       {{"status", 404}},
       CDownloader::StateFailed,
       keptFinal},
      {"complete file, probe answered 503",
       "kept.bin",
       complete("kept.bin"),
       {{"status", 503}},
       CDownloader::StateFailed,
       keptFinal},
      {"partial file, probe answered 403",
       "kept.bin",
       partial("kept.bin", kPartial),
       {{"status", 403}},
       CDownloader::StateFailed,
       [probeBox](const ScratchFolder& dir, const ListRun& run) {
         EXPECT_TRUE(HoldsVersion(dir / (std::string(kName) + ".tmp"), "kept.bin", kPartial));
         EXPECT_EQ(run.boxes, std::vector<download::EngineBox>{probeBox});
       }},
      {"partial of version 1, version 2 of the same size",
       "versioned.bin",
       partial("versioned.bin", kPartial),
       {{"version", 2}},
       CDownloader::StateDone,
       completeAs("versioned.bin", kSize, 2)},
      {"partial of version 1, version 2 of another size",
       "versioned.bin",
       partial("versioned.bin", kPartial),
       {{"version", 2}, {"size", 250000}},
       CDownloader::StateDone,
       completeAs("versioned.bin", 250000, 2)},
      {"partial of version 1, version 2 as long as the partial",
       "versioned.bin",
       partial("versioned.bin", kPartial),
       {{"version", 2}, {"size", kPartial}},
       CDownloader::StateDone,
       completeAs("versioned.bin", kPartial, 2)},
      {"partial of version 1, version 2 with Last-Modified only",
       "versioned.bin",
       partial("versioned.bin", kPartial, {{"validator", "last_modified"}}),
       {{"version", 2}, {"validator", "last_modified"}},
       CDownloader::StateDone,
       completeAs("versioned.bin", kSize, 2)},
      {"resume answered 206 from another offset",
       "resumed.bin",
       partial("resumed.bin", kPartial),
       {{"range_reply", "from_zero"}},
       CDownloader::StateDone,
       completeAs("resumed.bin", kSize, 0)},
      {"resume answered 200",
       "resumed.bin",
       partial("resumed.bin", kPartial),
       {{"ignore_range", true}},
       CDownloader::StateDone,
       completeAs("resumed.bin", kSize, 0)},
      {"resume answered Content-Range bytes */N",
       "resumed.bin",
       partial("resumed.bin", kPartial),
       {{"range_reply", "star"}},
       CDownloader::StateDone,
       completeAs("resumed.bin", kSize, 0)},
      {"one name twice in the list",
       "twice.bin",
       [](const ScratchFolder&) {},
       json::object(),
       CDownloader::StateDone,
       [](const ScratchFolder& dir, const ListRun& run) {
         EXPECT_EQ(run.states[1], std::vector<int>{CDownloader::StateFailed})
             << "the second entry ends at once";
         EXPECT_TRUE(HoldsVersion(dir / kName, "twice.bin", kSize));
       },
       {kName, kName}},
      {"zero-length file", "empty.bin", [](const ScratchFolder&) {}, json::object(),
       CDownloader::StateDone,
       [](const ScratchFolder& dir, const ListRun&) {
         EXPECT_TRUE(std::filesystem::exists(dir / kName));
         EXPECT_TRUE(HoldsVersion(dir / kName, "empty.bin", 0));
       }},
      {"chunked, no length announced",
       "chunked.bin",
       [](const ScratchFolder&) {},
       {{"no_length", true}},
       CDownloader::StateDone,
       completeAs("chunked.bin", kSize, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder dir("integrity");
    c.prepare(dir);
    store_->SetFileFault(c.file, c.fault);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& name : c.names) {
      entries.emplace_back(store_->FileUrl(c.file), name);
    }
    const ListRun run = RunList(dir.Path().string(), entries);
    store_->SetFileFault(c.file, json::object());

    if (run.states[0].empty()) {
      ADD_FAILURE() << "the row never finished";
      continue;
    }
    EXPECT_EQ(run.states[0].back(), c.lastState);
    c.check(dir, run);
  }
}

// The other host's CA under its subject hash, as `openssl rehash` names the CAs of a directory.
std::filesystem::path HashedCaFolder(const ScratchFolder& dir, const std::string& caFile) {
  std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_file(caFile.c_str(), "r"), &BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> ca(
      in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
  if (!ca) {
    ADD_FAILURE() << "cannot read " << caFile;
    return {};
  }
  char name[16];
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca.get()));
  const std::filesystem::path folder = dir / "system-cas";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(caFile, folder / name);
  return folder;
}

TEST_F(TransferIntegrityTest, DownloadHostSignedByASystemTrustedCaIsAcceptedBesideTheStoreCa) {
  // The "system" CAs of each run know only the other host's CA; the store's own CA is given as
  // the store's. A bundle is read whole, a directory one CA at a time when a peer needs it.
  struct Case {
    const char* label;
    std::function<void(const ScratchFolder&)> trustOtherHost;
  };
  const Case cases[] = {
      {"a bundle named by SSL_CERT_FILE",
       [](const ScratchFolder&) { ::setenv("SSL_CERT_FILE", otherHost_->CaFile().c_str(), 1); }},
      {"a hashed directory named by SSL_CERT_DIR",
       [](const ScratchFolder& dir) {
         ::unsetenv("SSL_CERT_FILE");
         ::setenv("SSL_CERT_DIR", HashedCaFolder(dir, otherHost_->CaFile()).string().c_str(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFolder dir("trust");
    c.trustOtherHost(dir);
    const ListRun run = RunList(dir.Path().string(), {{otherHost_->FileUrl("public.bin"), kName}});
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.states[0], (std::vector<int>{CDownloader::StateStarted, CDownloader::StateDone}));
    EXPECT_TRUE(HoldsVersion(dir / kName, "public.bin", kSize));
    // The store's CA still counts as well.
    ScratchFolder storeDir("trust-store");
    const ListRun storeRun =
        RunList(storeDir.Path().string(), {{store_->FileUrl("kept.bin"), kName}});
    EXPECT_EQ(storeRun.states[0].back(), CDownloader::StateDone);
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
  }
}

TEST_F(TransferIntegrityTest, AFullDiskOrAnUnwritableFolderIsNamedAsSuch) {
  ScratchFolder dir("disk");
  // Writes into the partial file meet a full disk.
  const auto fullDisk = store_->LinkToFullDevice(dir / (std::string(kName) + ".tmp"));
  download::SetSaveFolder(dir.Path().string());
  RecordingCallback callback;
  CDownloader full(store_->FileUrl("kept.bin"), kName, 0, &callback);
  full.SetCaFile(store_->CaFile());
  full.StartOrResume();
  EXPECT_EQ(callback.States(0).back(), CDownloader::StateFailed);
  EXPECT_EQ(full.Failure(), download::TransferFailure::DiskFull);
  EXPECT_FALSE(std::filesystem::exists(dir / kName));

  // A save folder below a plain file can neither be created nor written.
  WriteWholeFile(dir / "plain", "x");
  download::SetSaveFolder(dir / "plain/inner");
  CDownloader unwritable(store_->FileUrl("kept.bin"), kName, 1, &callback);
  unwritable.SetCaFile(store_->CaFile());
  unwritable.StartOrResume();
  EXPECT_EQ(callback.States(1).back(), CDownloader::StateFailed);
  EXPECT_EQ(unwritable.Failure(), download::TransferFailure::FolderUnwritable);
  EXPECT_EQ(unwritable.Folder(), dir / "plain/inner");

  // Something in the way of one file in a folder that takes files: the fault is that file's,
  // and the advice "the folder cannot be written" would send the user the wrong way.
  for (const std::string& blocking : {std::string(kName), std::string(kName) + ".tmp"}) {
    SCOPED_TRACE(blocking);
    // A folder named in ASCII: ScratchFolder's narrow name is read in the ANSI code page on
    // Windows; Chinese folders are walked by the names tests.
    ScratchFolder folder("blocked folder");
    std::filesystem::create_directory(folder.Path() / blocking);
    download::SetSaveFolder(folder.Path().string());
    RecordingCallback blockedCallback;
    CDownloader blocked(store_->FileUrl("kept.bin"), kName, 2, &blockedCallback);
    blocked.SetCaFile(store_->CaFile());
    blocked.StartOrResume();
    EXPECT_EQ(blockedCallback.States(2).back(), CDownloader::StateFailed);
    EXPECT_EQ(blocked.Failure(), download::TransferFailure::FileInTheWay);
    EXPECT_FALSE(download::NeedsTheUser(blocked.Failure())) << "a box would name the folder";
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / blocking))
        << "the directory was touched";
  }
}

}  // namespace
}  // namespace downloadtest
