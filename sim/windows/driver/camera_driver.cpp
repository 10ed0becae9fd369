#include "sim/windows/driver/camera_driver.h"

#include <algorithm>

namespace sim {

struct CameraDriver::Route {
    enum Access { Get, Set, Method, Enable, Disable };
    static constexpr std::uint32_t kAnyId = ~0u;

    Op op;
    const char* name;
    Access access;
    const GUID& set;
    std::uint32_t id;
    HRESULT (*serve)(CameraDriver&, Exchange&);
};

namespace {

using Route = CameraDriver::Route;

template <auto part, auto function>
HRESULT by(CameraDriver& driver, Exchange& call)
{
    return (driver.*part.*function)(call);
}

/// For what the driver only takes note of. The log has the data.
template <std::size_t size>
HRESULT accept(CameraDriver&, Exchange& call)
{
    require(call.data.size() == size, "a record of another size");
    return S_OK;
}

HRESULT acceptConfigList(CameraDriver&, Exchange& call)
{
    require(call.data.size() == 4 + std::uint64_t{8} * call.word(0), "a list that does not hold its pairs");
    return S_OK;
}

HRESULT getFlashInfo(CameraDriver& driver, Exchange& call)
{
    return driver.identity.getFlashInfo(call, driver.imaging.lightMode());
}

HRESULT getCameraControl(CameraDriver& driver, Exchange& call)
{
    const bool isFocus = valueAt(call.head, 16) == KSPROPERTY_CAMERACONTROL_FOCUS;
    return isFocus && driver.imaging.camera.lens.fixedFocus ? kNotFound : driver.queues.getControl(call);
}

HRESULT getStabilisation(CameraDriver& driver, Exchange& call)
{
    return call.answer(ByteWriter().u32s({driver.queues.control(set::kStabilisation, 0).word(0), 0}));
}

/// Like any application's, this setting goes round to the 3A controller.
HRESULT setStabilisation(CameraDriver& driver, Exchange& call)
{
    driver.queues.post(request::value(set::kStabilisation, call.word(0)));
    return S_OK;
}

template <auto function>
HRESULT byStabilisation(CameraDriver& driver, Exchange& call)
{
    return (driver.imaging.stabilisation.*function)(call);
}

HRESULT readMotion(CameraDriver& driver, Exchange& call)
{
    return driver.imaging.stabilisation.readMotion(call, driver.imaging.camera);
}

template <auto function>
constexpr auto byIdentity = by<&CameraDriver::identity, function>;
template <auto function>
constexpr auto byQueues = by<&CameraDriver::queues, function>;
template <auto function>
constexpr auto byImaging = by<&CameraDriver::imaging, function>;
template <auto function>
constexpr auto byHdr = by<&CameraDriver::hdr, function>;

#define SIM_OP(name, access) Op::name, #name, Route::access

const Route kRoutes[] = {
    {SIM_OP(GetCameraType, Get), set::kCamera, 11, byIdentity<&Identity::getCameraType>},
    {SIM_OP(GetSensor, Get), set::kCamera, 4, byIdentity<&Identity::getSensor>},
    {SIM_OP(GetNvm, Get), set::kCamera, 6, byIdentity<&Identity::getNvm>},
    {SIM_OP(GetFlashInfo, Get), set::kExposure, 0, getFlashInfo},
    {SIM_OP(GetSettings, Get), set::kSettingsRecord, 0, byIdentity<&Identity::getSettings>},
    {SIM_OP(GetDownscale, Get), set::kDownscale, 0, byIdentity<&Identity::getDownscale>},
    {SIM_OP(GetRawDump, Get), set::kHost, 2, byIdentity<&Identity::getRawDump>},
    {SIM_OP(SetConfigList, Set), set::kCamera, 12, acceptConfigList},
    {SIM_OP(SetConfig, Set), set::kCamera, 11, accept<24>},
    {SIM_OP(SetHostKind, Set), set::kHost, 3, accept<4>},
    {SIM_OP(SetStreamConfig, Set), set::kStreamConfig, 0, accept<76>},

    {SIM_OP(EnableEvent, Enable), set::kEvents, Route::kAnyId, byQueues<&Queues::enableEvent>},
    {SIM_OP(DisableEvent, Disable), GUID_NULL, Route::kAnyId, byQueues<&Queues::disableEvent>},
    {SIM_OP(NextNotification, Method), set::kQueue, 0, byQueues<&Queues::nextNotification>},
    {SIM_OP(NextRequest, Method), set::kQueue, 1, byQueues<&Queues::nextRequest>},
    {SIM_OP(Complete, Method), set::kQueue, 2, byQueues<&Queues::complete>},
    {SIM_OP(GetControl, Get), set::kProcAmp, Route::kAnyId, byQueues<&Queues::getControl>},
    {SIM_OP(GetControl, Get), set::kCameraControl, Route::kAnyId, getCameraControl},
    {SIM_OP(SetControl, Set), set::kProcAmp, Route::kAnyId, byQueues<&Queues::setControl>},
    {SIM_OP(SetControl, Set), set::kCameraControl, Route::kAnyId, byQueues<&Queues::setControl>},
    {SIM_OP(GetStabilisation, Get), set::kStabilisation, 0, getStabilisation},
    {SIM_OP(SetStabilisation, Set), set::kStabilisation, 0, setStabilisation},

    {SIM_OP(SetExposure, Set), set::kCamera, 0, byImaging<&Imaging::setExposure>},
    {SIM_OP(SetLens, Set), set::kCamera, 3, byImaging<&Imaging::setLens>},
    {SIM_OP(GetSensorMode, Get), set::kCamera, 7, byImaging<&Imaging::getSensorMode>},
    {SIM_OP(SetHdrExposures, Set), set::kCamera, 13, byImaging<&Imaging::setHdrExposures>},
    {SIM_OP(SetLightMode, Set), set::kExposure, 0, byImaging<&Imaging::setLightMode>},
    {SIM_OP(SetLightPower, Set), set::kExposure, 1, byImaging<&Imaging::setLightPower>},
    {SIM_OP(GetFlashFrameTime, Get), set::kExposure, 3, byImaging<&Imaging::getFlashFrameTime>},
    {SIM_OP(SetShading, Set), set::kShading, 1, byImaging<&Imaging::setShading>},
    {SIM_OP(ReadStatistics, Method), set::kIspData, 0, byImaging<&Imaging::readStatistics>},
    {SIM_OP(UploadParameters, Method), set::kIspData, 1, byImaging<&Imaging::uploadParameters>},
    {SIM_OP(ReadMotion, Method), set::kIspData, 2, readMotion},
    {SIM_OP(SetMotionFilters, Method), set::kIspData, 3, byStabilisation<&Stabilisation::setFilters>},
    {SIM_OP(SetMorphTable, Method), set::kIspData, 4, byStabilisation<&Stabilisation::setMorphTable>},
    {SIM_OP(ReadStatisticsInfo, Method), set::kIspData, 5, byImaging<&Imaging::readStatisticsInfo>},

    {SIM_OP(HdrWantsInputs, Method), set::kHdrCapture, 0, byHdr<&HdrChannel::wantsInputs>},
    {SIM_OP(HdrRegisterInputs, Method), set::kHdrCapture, 1, byHdr<&HdrChannel::registerInputs>},
    {SIM_OP(HdrObtainOutput, Method), set::kHdrCapture, 2, byHdr<&HdrChannel::obtainOutput>},
    {SIM_OP(HdrReportResult, Method), set::kHdrCapture, 3, byHdr<&HdrChannel::reportResult>},
    {SIM_OP(HdrEnd, Method), set::kHdrCapture, 4, byHdr<&HdrChannel::end>},
    {SIM_OP(AllocateBuffer, Method), set::kAcceleration, 0, byHdr<&HdrChannel::allocate>},
    {SIM_OP(ReleaseBuffer, Method), set::kAcceleration, 1, byHdr<&HdrChannel::release>},
    {SIM_OP(LoadProgram, Method), set::kAcceleration, 2, byHdr<&HdrChannel::loadProgram>},
    {SIM_OP(BindBuffer, Method), set::kAcceleration, 3, byHdr<&HdrChannel::bind>},
    {SIM_OP(RunProgram, Method), set::kAcceleration, 4, byHdr<&HdrChannel::run>},
    {SIM_OP(CloseChannel, Method), set::kAcceleration, 5, byHdr<&HdrChannel::closeChannel>},
    {SIM_OP(OpenChannel, Method), set::kAcceleration, 6, byHdr<&HdrChannel::openChannel>},
    {SIM_OP(SetAccelerationValue, Method), set::kAcceleration, 7, accept<4>},
};

const Route kNoRoute{SIM_OP(Unknown, Get), GUID_NULL, 0, [](CameraDriver&, Exchange&) -> HRESULT {
                         throw std::runtime_error("a call that the driver does not know");
                     }};

#undef SIM_OP

const Route& routeOf(Route::Access access, const KSIDENTIFIER& item)
{
    const auto route = std::ranges::find_if(kRoutes, [&](const Route& known) {
        return known.access == access && known.set == item.Set && (known.id == item.Id || known.id == Route::kAnyId);
    });
    return route != std::end(kRoutes) ? *route : kNoRoute;
}

/// The route of a call whose head must carry those flags.
const Route& routeOf(Route::Access access, ULONG flags, const KSIDENTIFIER* head, ULONG headSize)
{
    return head && headSize >= sizeof *head && head->Flags == flags ? routeOf(access, *head) : kNoRoute;
}

Exchange exchangeOf(const void* head, ULONG headSize, void* data, ULONG size)
{
    return {{static_cast<const std::uint8_t*>(head), head ? headSize : 0},
            {static_cast<std::uint8_t*>(data), data ? size : 0}};
}

/// The caller cannot try these again.
bool givesSomethingBack(Op op)
{
    return op == Op::DisableEvent || op == Op::ReleaseBuffer || op == Op::CloseChannel;
}

} // namespace

const char* nameOf(Op op)
{
    const auto route = std::ranges::find(kRoutes, op, &Route::op);
    return route != std::end(kRoutes) ? route->name : kNoRoute.name;
}

// ---- Calls

STDMETHODIMP CameraDriver::KsProperty(PKSPROPERTY head, ULONG headSize, void* data, ULONG size, ULONG* returned)
{
    const Route& get = routeOf(Route::Get, KSPROPERTY_TYPE_GET, head, headSize);
    const Route& route = get.op != Op::Unknown ? get : routeOf(Route::Set, KSPROPERTY_TYPE_SET, head, headSize);
    return receive(route, exchangeOf(head, headSize, data, size), returned);
}

STDMETHODIMP CameraDriver::KsMethod(PKSMETHOD head, ULONG headSize, void* data, ULONG size, ULONG* returned)
{
    const Route& route = routeOf(Route::Method, KSMETHOD_TYPE_SEND, head, headSize);
    return receive(route, exchangeOf(head, headSize, data, size), returned);
}

STDMETHODIMP CameraDriver::KsEvent(PKSEVENT head, ULONG headSize, void* data, ULONG size, ULONG* returned)
{
    const Route& route =
        head ? routeOf(Route::Enable, KSEVENT_TYPE_ENABLE, head, headSize) : routeOf(Route::Disable, KSEVENT{});
    return receive(route, exchangeOf(head, headSize, data, size), returned);
}

HRESULT CameraDriver::receive(const Route& route, Exchange call, ULONG* returned)
{
    const std::optional<Fault> fault = takeFault(route.op);
    if (fault && fault->kind == Fault::Block)
        fault->gate->pass();

    const auto held = lock();
    const auto start = std::chrono::steady_clock::now();
    const ByteSpan kept = call.data.first(std::min(call.data.size(), Call::kKeptBytes));
    Call entry{.op = route.op,
               .head = {call.head.begin(), call.head.end()},
               .data = {kept.begin(), kept.end()},
               .size = call.data.size(),
               .frame = imaging.camera.frame().index};
    entry.result = fault ? serveWithFault(route, call, *fault) : serve(route, call);
    entry.realTime = std::chrono::steady_clock::now() - start;
    calls_.push_back(std::move(entry));
    called_.notify_all();
    if (returned)
        *returned = call.returned;
    return calls_.back().result;
}

HRESULT CameraDriver::serve(const Route& route, Exchange& call)
{
    try {
        return route.serve(*this, call);
    } catch (const std::exception& violation) {
        violations_.push_back(std::string(route.name) + ": " + violation.what());
        return E_INVALIDARG;
    }
}

void CameraDriver::await(const std::function<bool()>& condition) const
{
    auto held = lock();
    require(called_.wait_for(held, kPatience, condition), "the plug-in did not call the driver");
}

// ---- Faults

void CameraDriver::inject(Fault fault)
{
    const auto held = lock();
    faults_.push_back(std::move(fault));
}

std::shared_ptr<Gate> CameraDriver::blockAt(Op op)
{
    auto gate = std::make_shared<Gate>();
    inject({.kind = Fault::Block, .only = op, .gate = gate});
    return gate;
}

bool CameraDriver::heal()
{
    const auto held = lock();
    return !std::exchange(faults_, {}).empty();
}

std::optional<Fault> CameraDriver::takeFault(Op op)
{
    const auto held = lock();
    std::optional<Fault> due;
    for (Fault& fault : faults_) {
        if (fault.only.value_or(op) != op || --fault.nth > 0 || due)
            continue;
        --fault.times;
        due = fault;
    }
    std::erase_if(faults_, [](const Fault& fault) { return fault.times <= 0; });
    return due;
}

HRESULT CameraDriver::serveWithFault(const Route& route, Exchange& call, const Fault& fault)
{
    if (fault.kind == Fault::Fail && !givesSomethingBack(route.op))
        return kDeviceFailure;

    const ByteVector sent(call.data.begin(), call.data.end());
    HRESULT result = serve(route, call);
    const auto answer = call.data.first(std::min<std::size_t>(call.returned, call.data.size()));
    switch (fault.kind) {
    case Fault::Fail:
        return kDeviceFailure;
    case Fault::Short:
        call.returned = answer.size() / 2;
        std::ranges::copy(ByteSpan(sent).first(answer.size()).subspan(call.returned),
                          answer.subspan(call.returned).begin());
        break;
    case Fault::Oversized:
        call.returned = 0xFFFF'FFF0;
        break;
    case Fault::Random:
        std::ranges::generate(answer, [&] { return static_cast<std::uint8_t>(noise_.bits()); });
        break;
    case Fault::Tamper:
        fault.tamper(call, result);
        break;
    case Fault::Block:
        break;
    }
    return result;
}

// ---- The log

std::vector<Call> CameraDriver::calls() const
{
    const auto held = lock();
    return calls_;
}

std::vector<Call> CameraDriver::calls(Op op) const
{
    const auto held = lock();
    std::vector<Call> found;
    std::ranges::copy_if(calls_, std::back_inserter(found), [&](const Call& call) { return call.op == op; });
    return found;
}

std::vector<Record> CameraDriver::returned() const
{
    const auto held = lock();
    return queues.returned;
}

int CameraDriver::completions(Done done) const
{
    const auto held = lock();
    return std::ranges::count_if(queues.returned, [&](const Record& record) {
        return record.is(set::kCompletion, 0) && (record.word(6) & static_cast<std::uint32_t>(done));
    });
}

void CameraDriver::clearLog()
{
    const auto held = lock();
    calls_.clear();
    queues.returned.clear();
}

std::vector<std::string> CameraDriver::violations() const
{
    const auto held = lock();
    std::vector<std::string> all = violations_;
    std::ranges::copy(hdr.accelerator.violations(), std::back_inserter(all));
    return all;
}

} // namespace sim
