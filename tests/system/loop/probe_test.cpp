/*
 * Takes one camera through start-up, 70 preview frames, a still, an HDR still and a flash still,
 * and prints what happens on the way. Pictures are saved for looking at, and the test states no
 * expectations of its own. The stages share one rig, so each begins with the exposure, light and
 * log that the one before has left.
 */
#include "sim/windows/camera_rig.h"
#include <gtest/gtest.h>
using namespace sim;
TEST(Probe, Run) {
    setvbuf(stdout,0,_IONBF,0);
    auto t0=GetTickCount();
    // Prints the time since the previous lap and starts the next one.
    auto lap=[&](const char*w){printf("%s %lu ms\n",w,GetTickCount()-t0);t0=GetTickCount();};
    CameraRig rig({.scene=Scene::chart(300)}); lap("open");
    rig.camera().light={.lux=100,.kelvin=2856};
    rig.start(); lap("start");
    for (auto&c:rig.driver().calls()) printf("%s(%lx) ",nameOf(c.op),c.result);
    for(int i=0;i<70;++i){ auto f=rig.step(); if(i%3==0)printf("%d exp %.0f gain %.2f lens %d level %.1f\n",i,f.registers.exposureUs(),f.registers.gain(),f.lens.position,rig.camera().statistics().mean(0)); if(i==0)savePng("/tmp/drv_first.png",toPicture(rig.picture()));}
    lap("70 frames");
    savePng("/tmp/drv_settled.png",toPicture(rig.picture())); lap("picture");
    for(auto&r:rig.driver().returned()) printf("[%lx %u k%u b%u]",r.set().Data1,r.id(),r.word(4),r.word(6));
    auto s=rig.takeStill(); printf("jpeg %zu\n",s.jpeg.size()); lap("still");
    rig.step(5);
    auto h=rig.takeHdrStill(); printf("hdr %d %d\n",h.result.has_value(),h.result&&h.result->merged); lap("hdr");
    savePng("/tmp/drv_hdr.png",toPicture(h.picture));
    for(int p:rig.driver().hdr.accelerator.startedPrograms())printf("%d ",p);
    rig.camera().light.lux=2; rig.step(30); rig.send(request::extended(request::kFlash,request::kFlashOn));
    rig.beforeFrame=[](Camera&c){printf("f%d flash %d exp %.0f\n",c.frame().index,(int)c.frame().flash,c.frame().registers.totalExposure());};
    s=rig.takeStill(); savePng("/tmp/drv_flash.png",toPicture(s.picture)); rig.step(6);
    // Closed first, so that the violations, references and unload state printed below include the
    // shutdown.
    rig.close();
    for(auto&v:rig.driver().violations())puts(v.c_str());
    printf("refs %lu unload %d\n",rig.driver().references(),rig.library().canUnload());
}
