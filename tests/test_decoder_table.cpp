// The per-emulation table against the decoders themselves: each sequence the
// program sends to a decoder on its own (page clear, bottom row, status row,
// fresh page) must do in that decoder what the table says it does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cept/cept.h"
#include "core/emulation.h"
#include "tests/fake_host.h"
#include "vt100/vt100.h"

namespace zuduze {
namespace {

struct Subject {
    explicit Subject(Emulation e) : host(Traits(e).columns + (e == Emulation::Prestel ? 1 : 0)) {
        host.g.emulation = e;
        if (e == Emulation::Prestel)
            decoder = std::make_unique<Cept>(host);
        else
            decoder = std::make_unique<Vt100>(host);
        decoder->Reset();
    }
    void Write(std::string_view s) {
        int16_t mode = decoder_mode::kDraw;
        std::string text(s);
        decoder->Write(mode, text);
    }
    std::string Row(int row) {  // 1-based
        const std::string page = decoder->PageText();
        return page.substr(static_cast<size_t>((row - 1) * decoder->Columns()), static_cast<size_t>(decoder->Columns()));
    }
    test::FakeHost host;
    std::unique_ptr<Decoder> decoder;
};

class DecoderTable : public ::testing::TestWithParam<Emulation> {};

TEST_P(DecoderTable, EverySequenceDoesWhatTheTableSays) {
    Subject s(GetParam());
    const EmulationTraits& t = Traits(GetParam());
    ASSERT_EQ(s.decoder->Kind(), GetParam());
    EXPECT_EQ(s.decoder->PageText().size(), static_cast<size_t>(t.columns * t.rows)) << "width and height";

    s.Write("old page text");
    s.Write(t.clear);
    EXPECT_EQ(s.decoder->PageText().find_first_not_of(' '), std::string::npos) << "the clear empties the page";

    s.Write(std::string(t.bottomRow) + "B");
    EXPECT_EQ(s.Row(t.rows).substr(0, 1), "B") << "the bottom-row marker is row 24, column 1";

    s.Write(std::string(t.statusRow) + "Attendere");
    EXPECT_NE(s.Row(t.rows).find("Attendere"), std::string::npos) << "a status message on the bottom row";
    s.Write(t.statusRowClear);
    EXPECT_EQ(s.Row(t.rows).find("Attendere"), std::string::npos) << "and blanked again";

    s.Write("\x1b[7m" "stray");
    s.Write(std::string(t.freshPage) + "C");
    EXPECT_EQ(s.Row(1).substr(0, 1), "C") << "a fresh page whatever came before";
}

INSTANTIATE_TEST_SUITE_P(Emulations, DecoderTable, ::testing::Values(Emulation::Prestel, Emulation::Vt100),
                         [](const ::testing::TestParamInfo<Emulation>& i) {
                             return std::string(Traits(i.param).captureName);
                         });

}  // namespace
}  // namespace zuduze
