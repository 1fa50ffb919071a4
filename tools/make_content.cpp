// Rebuilds the bundled content tree: songs, covers, charts and the served tables. The output
// depends only on this program, so running it twice gives the same bytes.
#include <csignal>
#include <exception>
#include <iostream>

#include <CLI/CLI.hpp>

#include "content/content_writer.h"
#include "content/song_variants.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes the bundled demo content (songs, charts, covers, music and design tables)"};
    lumo::content::WriteOptions options;
    options.out = "content";
    options.designTables = "assets/TableTool/allInOne.json";
    bool noAudio = false;
    std::string truth;
    app.add_option("--out", options.out, "content root to write")->capture_default_str();
    app.add_option("--design-tables", options.designTables, "design-table document to serve")->capture_default_str();
    app.add_flag("--no-audio", noAudio, "skip the song audio (charts, covers and tables only)");
    app.add_option("--truth", truth,
                   "instead of the content, write what each song and its variants really play "
                   "(onsets, beats, tempo) and, without --no-audio, their audio as WAV, into this folder");
    CLI11_PARSE(app, argc, argv);
    options.audio = !noAudio;

    // A failing encoder closes its pipe; report that as an error instead of dying on SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        if (!truth.empty())
            lumo::content::WriteTruths(truth, options.audio, &std::cout);
        else
            lumo::content::WriteContent(options, &std::cout);
    } catch (const std::exception& e) {
        std::cerr << "lumo_make_content: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
