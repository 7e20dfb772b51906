// The start-up benchmark's program: Harmonova's own start (ui::RunProgram),
// linked as the program is, with its stages marked and its first paint
// reported. Before the report it prints the skin engine's share of the
// start, in milliseconds:
//
//   skin <decode> <parse> <elements> <waited> <rest> <hook> <hook calls> <ready> <ahead>
//
// decode, parse and elements ran on a thread of their own when the skin was
// read ahead (ahead 1), when waited is what the windows' thread waited for
// them; rest is the remainder of making the skin component, hook the time its
// window hook took up to the first paint.
//
//   bench_startup_program [stay]
#include "StartupChild.h"

#include "platform/Module.h"
#include "skin/RadEzarArov.h"
#include "skin/SkinManage.h"
#include "ui/Main.h"
#include "ui/Startup.h"

#include <cstdio>

namespace {

void ReportSkinShare(QWidget *mainWindow)
{
    const auto *main = qobject_cast<TFormMain *>(mainWindow);
    const skin::TSkinData *d = main ? main->SkinData1 : nullptr;
    const skin::TSkinManage *manager = skin::SkinManager;
    if (!d || !manager)
        return;
    const skin::TSkinLoadTimes &t = d->LoadTimes;
    const int64_t rest = t.Ahead ? t.Component - t.Waited : t.Component - t.Decode - t.Parse - t.Elements;
    std::printf("skin %.4f %.4f %.4f %.4f %.4f %.4f %lld %d %d\n", t.Decode / 1e6, t.Parse / 1e6, t.Elements / 1e6,
                t.Waited / 1e6, rest / 1e6, manager->HookNanoseconds / 1e6, static_cast<long long>(manager->HookEvents),
                d->SkinReady() ? 1 : 0, t.Ahead ? 1 : 0);
}

} // namespace

int main(int argc, char **argv)
{
    platform::EnableStartMarks();
    platform::MarkStart("process to main()");
    // The modules are where the program is, not beside this benchmark.
    platform::SetModuleFolderForTest(HN_PROGRAM_DIR);
    skin::TSkinManage::MeasureHook = true;
    const bool stay = bench::StayAsked(argc, argv);
    // The program has no command line: it is given only its own name.
    int programArgc = 1;
    return ui::RunProgram(programArgc, argv, [stay](QWidget *mainWindow) {
        new bench::FirstPaintReporter(mainWindow, stay, [mainWindow] { ReportSkinShare(mainWindow); });
    });
}
