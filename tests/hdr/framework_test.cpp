/*
 * Wires small pipes of adding engines and checks what they compute, who owns the results, and
 * which wirings are refused. The fixture makes a builder whose only input is the number 3; a test
 * adds engines through ports, finishes the pipe and runs it, and a shared counter tells how many
 * engines worked. Separate tests cover buffer containers, which either borrow a frame or own a
 * heap block, and the file logger, whose output is read back from a file in the working directory.
 */
#include "ipf/engine.h"
#include "ipf/file_logger.h"
#include "ipf/pipe_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace qv::ipf {
namespace {

/// Has two outputs: the sum of its two inputs, and one that nobody reads.
class Adder final : public Engine {
public:
    // The counter is held by reference, so it must outlive the engine. The status is what each run
    // will report.
    Adder(int& runs, qv_status status) : Engine({QV_IPF_KIND_VALUE, QV_IPF_KIND_VALUE}), runs_(runs), status_(status) {}

private:
    Needs declare(const Containers&) override
    {
        return {.outputs = std::vector(2, declareContainer(QV_IPF_KIND_VALUE, sizeof(int)))};
    }

    // Counts the run and writes the sum even when it is going to report a failure, so a failing
    // engine shows up in the counter as well.
    qv_status work(const Buffers& buffers) override
    {
        ++runs_;
        buffers.outputs.data<int>(0) = buffers.inputs.data<int>(0) + buffers.inputs.data<int>(1);
        return status_;
    }

    int& runs_;
    qv_status status_;
};

struct Framework : testing::Test {
    int three = 3;
    int runs = 0;
    const qv_ipf_buffer_list* given = nullptr;
    qv_ipf_buffer_list* results = nullptr;

    // The builder takes the list over, and a bare pointer to it stays behind for the tests to look
    // at. The list refers to the fixture's own number rather than to a heap copy, so the fixture
    // must outlive the pipe.
    PipeBuilder pipeFor(int capacity)
    {
        qv_ipf_container_descr value = declareContainer(QV_IPF_KIND_VALUE, sizeof three);
        const qv_ipf_descr_list descriptors = {&value, 1};
        ListPtr inputs(qv_ipf_buffer_list_create(&descriptors));
        qv_ipf_buffer_container_populate(inputs->items, nullptr, &three);
        given = inputs.get();
        return {"sums", capacity, std::move(inputs)};
    }

    EnginePtr adder(qv_status status = QV_OK) { return EnginePtr(new Adder(runs, status)); }

    qv_status run(const PipePtr& pipe)
    {
        // The status of this step is not looked at; a test sees only what execute returns.
        qv_ipf_pipe_init_engines(pipe.get());
        return qv_ipf_pipe_execute_engines(pipe.get(), &results);
    }
};

TEST_F(Framework, SharesResultsAndHandsTheLastToTheCaller)
{
    PipeBuilder builder = pipeFor(3);
    const Port input = builder.input()[0];
    // The sums are 3 + 3 = 6, 6 + 3 = 9 and 6 + 6 = 12. The 6 is read three times but computed
    // once, hence three runs in all.
    const Port six = builder.add(adder(), {input, input})[0];
    const Port nine = builder.add(adder(), {six, input})[0];
    const Port twelve = builder.add(adder(), {six, six})[0];
    PipePtr pipe = builder.finish({nine, twelve});
    ASSERT_EQ(run(pipe), QV_OK);

    // The addresses are noted while the list of results can still be read, as the pipe is
    // destroyed before they are used.
    std::vector<std::pair<void*, void*>> owned;
    for (const qv_ipf_buffer_container& result : containersOf(results))
        owned.emplace_back(result.header, *result.cell);
    // A pipe runs only once: the second attempt is refused and leaves the counter at 3.
    EXPECT_EQ(run(pipe), QV_ERR_ARGUMENT);
    EXPECT_EQ(runs, 3);
    pipe.reset();

    std::vector<int> values;
    for (const auto& [header, data] : owned) {
        // The pipe is gone by now, so reading the values shows that the blocks passed to the
        // caller. Header and data are separate allocations, and each has to be freed.
        values.push_back(*static_cast<int*>(data));
        std::free(header);
        std::free(data);
    }
    EXPECT_EQ(values, (std::vector{9, 12}));
}

TEST_F(Framework, StopsAtTheFirstFailureAndPassesInputsThroughAnEmptyPipe)
{
    PipeBuilder builder = pipeFor(3);
    const Port input = builder.input()[0];
    const Port six = builder.add(adder(), {input, input})[0];
    const Port failed = builder.add(adder(QV_ERR_DATA), {six, input})[0];
    EXPECT_EQ(run(builder.finish({builder.add(adder(), {six, failed})[0]})), QV_ERR_DATA);
    // The engine that made 6 and the failing one have run; the one that depends on both has not.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(results, nullptr);

    PipeBuilder empty = pipeFor(0);
    const PipePtr pipe = empty.finish({empty.input()[0]});
    ASSERT_EQ(run(pipe), QV_OK);
    // With no engine in between, the result refers to the very variable given as input, and the
    // input list still does so too.
    EXPECT_EQ(*results->items[0].cell, &three);
    EXPECT_EQ(*given->items[0].cell, &three);
}

TEST_F(Framework, RefusesBadWiring)
{
    // In turn: one input where two are needed, a second output of a node that has only one, a port
    // without a node, an engine fed by its own output, and no engine at all in a pipe with room
    // for one.
    const std::function<void(PipeBuilder&, Port)> mistakes[] = {
        [&](PipeBuilder& pipe, Port input) { pipe.add(adder(), {input}); },
        [&](PipeBuilder& pipe, Port input) {
            pipe.add(adder(), {input, {input.node, 1}});
        },
        [&](PipeBuilder& pipe, Port input) {
            pipe.add(adder(), {input, {nullptr, 0}});
        },
        [&](PipeBuilder& pipe, Port input) {
            EnginePtr engine = adder();
            // The address is taken before the engine is moved into the builder, while the pointer
            // still holds it.
            const Port ownOutput = {engine.get(), 0};
            pipe.add(std::move(engine), {input, ownOutput});
        },
        [&](PipeBuilder&, Port) {},
    };
    for (const auto& mistake : mistakes) {
        PipeBuilder builder = pipeFor(1);
        mistake(builder, builder.input()[0]);
        // The number printed on a failure is the index of the mistake in the array.
        EXPECT_EQ(run(builder.finish({builder.input()[0]})), QV_ERR_ARGUMENT) << &mistake - mistakes;
    }
    EXPECT_EQ(runs, 0);

    qv_ipf_input_link_set* links = nullptr;
    EXPECT_EQ(qv_ipf_pipe_engine_input_container_create(&links, nullptr, 0, -1, 2, -1, 2), QV_ERR_ARGUMENT);
    ASSERT_EQ(qv_ipf_pipe_engine_input_container_create(&links, nullptr, 7, -1, -3, -1, 2), QV_OK);
    const LinkSetPtr owner(links);
    EXPECT_EQ(links->links[0].output_index, 7);
    // Output indices 20 and -1 are refused, whereas 7 was accepted above.
    EXPECT_EQ(qv_ipf_pipe_engine_input_container_add(links, nullptr, 20, -1, 1), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_ipf_pipe_engine_input_container_add(links, nullptr, -1, -1, 1), QV_ERR_ARGUMENT);

    PipeBuilder full = pipeFor(0);
    // The pipe has room for no engine, so this fails with the general error instead of the
    // argument one. The engine is a temporary and the links stay with their owner, so neither may
    // be taken over by the refused call.
    EXPECT_EQ(qv_ipf_pipe_add_engine(full.finish({full.input()[0]}).get(), adder().get(), links), QV_ERR_GENERAL);
}

TEST(Containers, BorrowFramesOwnHeapBlocksAndRefuseLists)
{
    static char pixels[6];
    static const qv_frame_descr frame = {pixels, sizeof pixels, 2, 2};
    const ListPtr borrowed(qv_ipf_buffer_list_create_from_frame(&frame));
    // The same address comes back, which shows that the container refers to the caller's
    // descriptor and has not copied it.
    EXPECT_EQ(qv_ipf_buffer_container_to_frame(borrowed->items), &frame);
    EXPECT_EQ(borrowed->items->data_size, 6U);

    qv_ipf_container_descr declared[] = {declareContainer(QV_IPF_KIND_FRAME, 6), {.is_list = 1}};
    const qv_ipf_descr_list descriptors = {declared, 2};
    // Capturing starts before the list is created, because creation already prints the first
    // message.
    testing::internal::CaptureStdout();
    ListPtr list(qv_ipf_buffer_list_create(&descriptors));
    for (qv_ipf_buffer_container& container : containersOf(list.get())) {
        EXPECT_EQ(qv_ipf_buffer_container_init(&container), QV_OK);
        const qv_frame_descr* owned = qv_ipf_buffer_container_to_frame(&container);
        // A list container gives no frame. The other one gives a frame whose data is the
        // container's own block.
        EXPECT_TRUE(container.is_list ? !owned : owned->data && owned->data == *container.cell);
        qv_ipf_buffer_container_deinit(&container);
    }
    // Released before the captured text is read, so that the messages printed on release are part
    // of it.
    list.reset();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "allocating list not implemented yet \nList init not implemented yet\n"
              "List container free not implemented yet\nList free not implemented yet\n");
}

TEST(FileLogger, WritesWhatItsLevelAndFlagsAllow)
{
    const std::string path = "file_logger_test.log";
    // The three inner flags choose among the names passed with a line: the first and third are on,
    // so "a", "b", "c" come out as "a::c".
    qv_cp_logger logger = {LogLevel::Warning, true, false, {true, false, true}, std::fopen(path.c_str(), "wb")};
    EXPECT_EQ(qv_cp.writeLine(&logger, LogLevel::Warning, "a", "b", "c", "%d left", 3), 0);
    // A line above the logger's level is dropped, yet the call reports success with 0.
    EXPECT_EQ(qv_cp.writeLine(&logger, LogLevel::Info, "a", "b", "c", "dropped"), 0);
    EXPECT_EQ(qv_cp.writeRaw(&logger, "dropped"), 0);
    // Raises the level and turns on the time stamp while keeping the open file, so the raw text
    // lands behind the first line.
    logger = {.highestLevel = LogLevel::Trace, .printTime = true, .file = logger.file};
    qv_cp.writeRaw(&logger, "%s", "raw");
    qv_cp.close(&logger);
    EXPECT_EQ(qv_cp.writeRaw(&logger, "closed"), -1);

    std::stringstream stream;
    stream << std::ifstream(path).rdbuf();
    std::remove(path.c_str());
    const std::string text = stream.str();
    // The stamp varies, so only the text before and after it is compared.
    EXPECT_TRUE(text.starts_with("[W][a::c] 3 left\n[") && text.ends_with("]raw")) << text;
    EXPECT_EQ(text.find("dropped"), std::string::npos);

    // Closing a logger that writes to stderr must leave the stream itself open, which the write
    // below proves.
    logger.file = stderr;
    qv_cp.close(&logger);
    EXPECT_GE(std::fputs("\n", stderr), 0);
}

TEST(FileLogger, StampsEachLineInMillisecondsAndRefusesAMissingFile)
{
    // Dividing one duration by another gives a plain count. The stamps are compared with it, so
    // the logger has to use this same clock and unit.
    const auto milliseconds = [] {
        return std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
    };
    const std::string path = "file_logger_stamps.log";
    qv_cp_logger logger = {
        .highestLevel = LogLevel::Info, .printLevel = true, .printTime = true, .file = std::fopen(path.c_str(), "wb")};
    const long long before = milliseconds();
    qv_cp.writeLine(&logger, LogLevel::Error, "a", "b", "c", "first");
    // With null names the bracketed part for them is missing altogether, as the expected text
    // shows.
    qv_cp.writeLine(&logger, LogLevel::Info, nullptr, nullptr, nullptr, "second");
    const long long after = milliseconds();
    qv_cp.close(&logger);

    std::ifstream file(path);
    const char* const expected[] = {"][E]first", "][I]second"};
    for (const char* rest : expected) {
        std::string line;
        ASSERT_TRUE(std::getline(file, line)) << rest;
        unsigned long long stamp = 0;
        int length = 0;
        // The %n stores how many characters were read and is not counted in the return value, so 1
        // means that the stamp was found. The rest of the line starts at that length.
        ASSERT_EQ(std::sscanf(line.c_str(), "[%llu%n", &stamp, &length), 1) << line;
        EXPECT_EQ(line.substr(static_cast<std::size_t>(length)), rest);
        EXPECT_GE(stamp, static_cast<unsigned long long>(before)) << line;
        EXPECT_LE(stamp, static_cast<unsigned long long>(after)) << line;
    }
    file.close();
    std::remove(path.c_str());

    // Without a file nothing is written but a complaint, whatever the level.
    for (qv_cp_logger* missing : {&logger, static_cast<qv_cp_logger*>(nullptr)}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(qv_cp.writeLine(missing, LogLevel::Fatal, "a", "b", "c", "lost"), -1);
        EXPECT_EQ(qv_cp.writeRaw(missing, "lost"), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "QV_CP_LOGGER: Invalid args to write_to_file.QV_CP_LOGGER: Invalid args to write_to_file.");
    }
}

} // namespace
} // namespace qv::ipf
