// Starting, second launches, closing into the tray and a missing tray, in the real program.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { runToEnd, startProgram, waitUntil } from "./harness.mjs";

describe("single instance", () => {
  let program;
  let folder;
  before(async () => {
    program = await startProgram();
    folder = mkdtempSync(path.join(os.tmpdir(), "varnel-second-"));
    await program.recordEvents(["varnel://open-files"]);
  });
  after(async () => {
    await program?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  it("a second launch with a project file brings the window forward and hands the file over", async () => {
    await program.invoke("test_window", { visible: false });
    await waitUntil(async () => (await program.visibility()) === "hidden", { what: "the window to hide" });

    const second = await program.launchAgain(["b.varnel", "-v", "notes.txt"], { cwd: folder });
    assert.equal(second.code, 0, second.stderr);
    await waitUntil(async () => (await program.visibility()) === "visible", { what: "the window to come back" });
    const expected = [path.join(folder, "b.varnel")];
    const events = await waitUntil(async () => {
      const recorded = await program.recorded();
      return recorded.length ? recorded : null;
    }, { what: "varnel://open-files" });
    assert.deepEqual(events, [{ event: "varnel://open-files", payload: expected }]);
    assert.deepEqual(await program.invoke("take_launch_files"), { value: expected });
    assert.deepEqual(await program.invoke("take_launch_files"), { value: [] });
  });

  it("a second launch without files only brings the window forward", async () => {
    await program.invoke("test_window", { visible: false });
    await waitUntil(async () => (await program.visibility()) === "hidden", { what: "the window to hide" });
    const before = (await program.recorded()).length;
    const second = await program.launchAgain([], { cwd: folder });
    assert.equal(second.code, 0, second.stderr);
    await waitUntil(async () => (await program.visibility()) === "visible", { what: "the window to come back" });
    // The first launch's file event came in long before; nothing new arrives.
    await new Promise((r) => setTimeout(r, 300));
    assert.equal((await program.recorded()).length, before);
    assert.deepEqual(await program.invoke("take_launch_files"), { value: [] });
  });
});

describe("start-up", () => {
  it("starts hidden with --background and keeps the named files for the interface", async () => {
    const program = await startProgram({ args: ["--background", "/x/Order.VARNEL", "-v", "a.vntpl"] });
    try {
      assert.equal(await program.visibility(), "hidden");
      assert.deepEqual(await program.invoke("take_launch_files"), { value: ["/x/Order.VARNEL", "a.vntpl"] });
      assert.deepEqual(await program.invoke("take_launch_files"), { value: [] });
      await program.invoke("show_main_window");
      await waitUntil(async () => (await program.visibility()) === "visible", { what: "the window to show" });
    } finally {
      await program.stop();
    }
  });

  it("ends with an error when the tray icon cannot be created", async () => {
    const home = mkdtempSync(path.join(os.tmpdir(), "varnel-notray-"));
    try {
      const env = { ...process.env, XDG_CONFIG_HOME: home, XDG_DATA_HOME: home, XDG_CACHE_HOME: home,
                    VARNEL_E2E_TRAY_FAILS: "no notification area" };
      const result = await runToEnd("dbus-run-session", ["--", process.env.VARNEL_E2E_BINARY], { env });
      assert.notEqual(result.code, 0);
      assert.match(result.stderr, /^error while starting Varnel: no notification area$/m);
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });
});

describe("closing the window", () => {
  it("hides it into the tray with close-to-tray on, and says so", async () => {
    const program = await startProgram();
    try {
      await program.recordEvents(["varnel://hidden-to-tray"]);
      assert.deepEqual(await program.invoke("set_close_to_tray", { enabled: true }), { value: null });
      await program.invoke("test_close_window");
      await waitUntil(async () => (await program.visibility()) === "hidden", { what: "the window to hide" });
      const events = await waitUntil(async () => {
        const recorded = await program.recorded();
        return recorded.length ? recorded : null;
      }, { what: "varnel://hidden-to-tray" });
      assert.deepEqual(events, [{ event: "varnel://hidden-to-tray", payload: null }]);
      // The program goes on: its tick still arrives and commands still answer.
      const tick = await program.inPage(`
        const done = arguments[arguments.length - 1];
        window.__VARNEL__.listen("varnel://tick", (e) => done(e.payload));`);
      assert.ok(tick >= 1);
      assert.equal((await program.invoke("app_info")).value.os, "linux");
    } finally {
      await program.stop();
    }
  });
});
