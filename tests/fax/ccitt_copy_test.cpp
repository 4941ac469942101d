// Copies of the codec: a copy taken between any two calls of an encode or a decode goes on
// exactly as the original, whether it is constructed or assigned over a used codec.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fax/fax_pages.h"
#include "pdfcodecs/fax.h"
#include "support/streams.h"

namespace pdfcodecs_test {
namespace {

using pdfcodecs::DSCCITTCodec;

struct Job {
  bool encode;
  int32_t k;
  uint32_t flags;
  uint32_t width, height;
  size_t inChunk, outChunk;
};

// One run of the codec over small buffers, a step per Encode or Decode call.
class CodecRun {
 public:
  CodecRun(const Job& job, const Bytes& in) : job_(job), in_(&in), area_(job.outChunk) {
    codec_ = std::make_unique<DSCCITTCodec>();
    Start(*codec_, job);
  }
  // A copy of `other`: its codec copy-constructed, or assigned over a codec that has run
  // another job part of the way. The copy writes into an output area of its own.
  CodecRun(const CodecRun& other, bool assign)
      : job_(other.job_),
        in_(other.in_),
        inPos_(other.inPos_),
        area_(other.area_),
        out_(other.out_),
        done_(other.done_) {
    if (assign) {
      codec_ = std::make_unique<DSCCITTCodec>();
      Dirty(*codec_);
      *codec_ = *other.codec_;
    } else {
      codec_ = std::make_unique<DSCCITTCodec>(*other.codec_);
    }
    codec_->destination.buffer = area_.data();
  }

  // One call; false once the run has ended.
  bool Step() {
    if (done_) return false;
    const uint32_t r = job_.encode ? codec_->Encode() : codec_->Decode();
    if (r == DSCCITTCodec::kDestinationFull) {
      out_.insert(out_.end(), area_.begin(), area_.end());
      codec_->SetDstBuffer(area_.data(), static_cast<uint32_t>(area_.size()));
    } else if (r == DSCCITTCodec::kSourceUsed && inPos_ < in_->size()) {
      Feed();
    } else if (job_.encode || r != DSCCITTCodec::kRowDone) {  // encoding: 0 ends the image
      out_.insert(out_.end(), area_.begin(), area_.begin() + codec_->GetEncPosWritten());
      done_ = true;
    }
    return !done_;
  }
  const Bytes& Finish() {
    while (Step()) {
    }
    return out_;
  }

 private:
  void Start(DSCCITTCodec& codec, const Job& job) {
    codec.SetFlags(job.flags, 0);
    codec.SetPDFnK(job.k);
    codec.SetSize(job.width, job.height);
    if (job.encode)
      codec.PreEncode();
    else
      codec.PreDecode();
    Feed();
    codec.SetDstBuffer(area_.data(), static_cast<uint32_t>(area_.size()));
  }
  void Feed() {
    const size_t n = std::min(job_.inChunk, in_->size() - inPos_);
    codec_->SetSrcBuffer(const_cast<uint8_t*>(in_->data()) + inPos_, static_cast<uint32_t>(n));
    inPos_ += n;
  }
  // A codec with other settings part of the way through another image.
  static void Dirty(DSCCITTCodec& codec) {
    static const FaxPage page = StressPage(77, 7, 11);
    static Bytes rows = page.rows;
    static Bytes area(9);
    codec.SetFlags(DSCCITTCodec::kRowAlign8 | DSCCITTCodec::kCodedAlign32, 0);
    codec.SetPDFnK(1);
    codec.SetSize(page.width, page.height);
    codec.PreEncode();
    codec.SetSrcBuffer(rows.data(), static_cast<uint32_t>(rows.size()));
    for (int i = 0; i < 5; ++i) {
      codec.SetDstBuffer(area.data(), static_cast<uint32_t>(area.size()));
      codec.Encode();
    }
  }

  Job job_;
  const Bytes* in_;
  size_t inPos_ = 0;
  Bytes area_;
  Bytes out_;
  bool done_ = false;
  std::unique_ptr<DSCCITTCodec> codec_;
};

// For every number of calls: the original with a copy taken there, both to the end.
void ExpectEveryCopyGoesOnAlike(const Job& job, const Bytes& in, const Bytes& whole,
                                const std::string& what) {
  size_t calls = 0;
  for (CodecRun r(job, in); r.Step();) ++calls;
  for (size_t at = 0; at <= calls; ++at) {
    CodecRun original(job, in);
    for (size_t i = 0; i < at; ++i) original.Step();
    for (bool assign : {false, true}) {
      CodecRun copy(original, assign);
      ASSERT_EQ(copy.Finish(), whole)
          << what << " copy after " << at << " calls, assigned " << assign;
    }
    ASSERT_EQ(original.Finish(), whole) << what << " original after " << at << " calls";
  }
}

TEST(CcittCopy, ACopyAtAnyCallGoesOnAsTheOriginal) {
  const FaxPage page = StressPage(45, 7);
  const struct {
    int32_t k;
    uint32_t flags;
  } forms[] = {
      {-1, DSCCITTCodec::kCodedAlign16},
      {-1, DSCCITTCodec::kCodedAlign32 | DSCCITTCodec::kEndOfBlock},
      {0, DSCCITTCodec::kCodedAlign32 | DSCCITTCodec::kEndOfLine | DSCCITTCodec::kEndOfBlock},
      {1, DSCCITTCodec::kCodedAlign16 | DSCCITTCodec::kEndOfLine | DSCCITTCodec::kEndOfBlock},
  };
  for (const auto& f : forms) {
    const std::string what = "K " + std::to_string(f.k) + " flags " + std::to_string(f.flags);
    const uint32_t flags = f.flags | DSCCITTCodec::kRowAlign8;
    const Job encode{true, f.k, flags, page.width, page.height, 7, 3};
    const Bytes coded = CodecRun(encode, page.rows).Finish();
    ExpectEveryCopyGoesOnAlike(encode, page.rows, coded, "encode " + what);

    const Job decode{false, f.k, flags | DSCCITTCodec::kNoEolSearch, page.width, 0, 2, 5};
    const Bytes rows = CodecRun(decode, coded).Finish();
    ASSERT_EQ(PixelsOnly(rows, page.width), page.rows) << what;
    ExpectEveryCopyGoesOnAlike(decode, coded, rows, "decode " + what);
  }
}

}  // namespace
}  // namespace pdfcodecs_test
