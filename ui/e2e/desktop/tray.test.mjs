// The tray icon and its menu in the real program: as an XEmbed status icon in a
// tray on a display of its own, and as a StatusNotifier item with its exported menu.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { after, before, describe, it } from "node:test";
import { makeHome, runToEnd, startDisplay, startProgram, waitUntil } from "./harness.mjs";

const TRAYER_ARGS = ["--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                     "--heighttype", "pixel", "--height", "32", "--SetDockType", "false", "--SetPartialStrut", "false"];
// Keys from the opened menu to each item: the first Down selects "Open Varnel"; the separator is skipped.
const KEYS_TO = { open: 1, queue: 2, "toggle-automation": 3, quit: 4 };

async function xdotool(env, ...args) {
  const result = await runToEnd("xdotool", args, { env });
  if (result.code !== 0 && args[0] !== "search") throw new Error(`xdotool ${args.join(" ")}: ${result.stderr}`);
  return result.stdout.trim();
}

// The status icon once the tray has embedded it.
async function embeddedIcon(env) {
  return waitUntil(async () => {
    const id = (await xdotool(env, "search", "--onlyvisible", "--classname", "^varnel-tray$")).split("\n")[0];
    return id || null;
  }, { what: "the status icon in the tray", timeoutMs: 30_000 });
}

// The tray must be up before a program that starts in the background looks for it.
async function trayReady(env) {
  await waitUntil(async () => (await xdotool(env, "search", "--onlyvisible", "--class", "trayer")) || null, {
    what: "the tray to appear",
    timeoutMs: 30_000, // trayer starts slowly while the other test programs load the machine
  });
}

async function chooseFromMenu(env, icon, id) {
  await xdotool(env, "mousemove", "--window", icon, "10", "10", "click", "3");
  await new Promise((r) => setTimeout(r, 300)); // the menu maps and takes the keyboard
  await xdotool(env, "key", ...Array(KEYS_TO[id]).fill("Down"), "Return");
}

describe("tray on an XEmbed notification area", () => {
  let screen;
  let trayer;
  let env;
  let program;
  let icon;
  before(async () => {
    screen = await startDisplay();
    env = { ...process.env, DISPLAY: screen.display };
    trayer = spawn("trayer", TRAYER_ARGS, { env, stdio: "ignore" });
    program = await startProgram({ env: { DISPLAY: screen.display } });
    await program.recordEvents(["varnel://tray"]);
    icon = await embeddedIcon(env);
  });
  after(async () => {
    await program?.stop();
    trayer?.kill();
    await screen?.stop();
  });

  async function hideWindow() {
    await program.invoke("test_window", { visible: false });
    await waitUntil(async () => (await program.visibility()) === "hidden", { what: "the window to hide" });
  }

  it("shows the window again on a left click", async () => {
    await hideWindow();
    await xdotool(env, "mousemove", "--window", icon, "10", "10", "click", "1");
    await waitUntil(async () => (await program.visibility()) === "visible", { what: "the window to come back" });
  });

  it("opens the menu on a right click; its items act as their ids say", async () => {
    await hideWindow();
    await chooseFromMenu(env, icon, "toggle-automation");
    await waitUntil(async () => (await program.recorded()).length === 1, { what: "varnel://tray" });
    assert.equal(await program.visibility(), "hidden"); // pausing automation leaves the window alone

    await chooseFromMenu(env, icon, "queue");
    await waitUntil(async () => (await program.visibility()) === "visible", { what: "the window to come back" });
    await waitUntil(async () => (await program.recorded()).length === 2, { what: "varnel://tray" });
    assert.deepEqual(await program.recorded(), [
      { event: "varnel://tray", payload: "toggle-automation" },
      { event: "varnel://tray", payload: "queue" },
    ]);

    await hideWindow();
    await chooseFromMenu(env, icon, "open");
    await waitUntil(async () => (await program.visibility()) === "visible", { what: "the window to come back" });
    assert.equal((await program.recorded()).length, 2);
  });
});

describe("tray menu: quit", () => {
  it("ends the program with exit code 0", async () => {
    const screen = await startDisplay();
    const env = { ...process.env, DISPLAY: screen.display };
    const trayer = spawn("trayer", TRAYER_ARGS, { env, stdio: "ignore" });
    await trayReady(env);
    const home = makeHome();
    const programEnv = { ...env, XDG_CONFIG_HOME: home, XDG_DATA_HOME: home, XDG_CACHE_HOME: home };
    try {
      // Started in the background, so no window covers the tray.
      const ended = runToEnd("dbus-run-session", ["--", process.env.VARNEL_E2E_BINARY, "--background"],
                             { env: programEnv, timeout: 60_000 });
      let finished = false;
      ended.then(() => (finished = true));
      const icon = await embeddedIcon(env);
      // On a loaded machine the menu can map after the keys were sent; then it is chosen again.
      for (let attempt = 1; attempt <= 3 && !finished; attempt++) {
        await chooseFromMenu(env, icon, "quit");
        await waitUntil(() => finished, { what: "the program to end", timeoutMs: 10_000 }).catch(() =>
          xdotool(env, "key", "Escape"),
        );
      }
      const result = await ended;
      assert.equal(result.code, 0, result.stderr);
    } finally {
      trayer.kill();
      await screen.stop();
      await runToEnd("rm", ["-rf", home]);
    }
  });
});

describe("tray on a StatusNotifier host", () => {
  let program;
  let item;
  let menuPath;
  before(async () => {
    program = await startProgram({ desktopServices: true });
    await program.recordEvents(["varnel://tray"]);
    item = await waitUntil(() => program.desktopCalls().find((c) => c.call === "RegisterStatusNotifierItem"), {
      what: "the tray item to register",
    });
    const properties = await program.gdbus(["call", "--dest", item.sender, "--object-path", item.item, "--method",
      "org.freedesktop.DBus.Properties.GetAll", "org.kde.StatusNotifierItem"]);
    assert.match(properties, /'Id': <'varnel-tray'>/);
    assert.match(properties, /'Title': <'Varnel'>/);
    assert.match(properties, /'Status': <'Active'>/);
    menuPath = /'Menu': <objectpath '([^']+)'>/.exec(properties)[1];
  });
  after(async () => {
    await program?.stop();
  });

  async function menuEntries() {
    const layout = await program.gdbus(["call", "--dest", item.sender, "--object-path", menuPath, "--method",
      "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"]);
    return [...layout.matchAll(/<\((\d+), \{([^}]*)\}/g)].map(([, id, props]) => ({
      id: Number(id),
      label: /'label': <'([^']*)'>/.exec(props)?.[1] ?? (/'type': <'separator'>/.test(props) ? "—" : ""),
    }));
  }

  async function click(label) {
    const entry = (await menuEntries()).find((e) => e.label === label);
    await program.gdbus(["call", "--dest", item.sender, "--object-path", menuPath, "--method",
      "com.canonical.dbusmenu.Event", "--", String(entry.id), "clicked", "<int32 0>", "0"]);
  }

  it("exports the menu in order, with its labels", async () => {
    assert.deepEqual((await menuEntries()).map((e) => e.label),
      ["Open Varnel", "Show print queue", "Pause / resume automation", "—", "Quit Varnel"]);
  });

  it("acts on the chosen items, and opens the window on a secondary activation", async () => {
    await program.invoke("test_window", { visible: false });
    await waitUntil(async () => (await program.visibility()) === "hidden", { what: "the window to hide" });
    await click("Pause / resume automation");
    await waitUntil(async () => (await program.recorded()).length === 1, { what: "varnel://tray" });
    assert.equal(await program.visibility(), "hidden");

    await click("Show print queue");
    await waitUntil(async () => (await program.visibility()) === "visible", { what: "the window to come back" });
    await waitUntil(async () => (await program.recorded()).length === 2, { what: "varnel://tray" });
    assert.deepEqual((await program.recorded()).map((e) => e.payload), ["toggle-automation", "queue"]);

    await program.invoke("test_window", { visible: false });
    await waitUntil(async () => (await program.visibility()) === "hidden", { what: "the window to hide" });
    await program.gdbus(["call", "--dest", item.sender, "--object-path", item.item, "--method",
      "org.kde.StatusNotifierItem.SecondaryActivate", "--", "0", "0"]);
    await waitUntil(async () => (await program.visibility()) === "visible", { what: "the window to come back" });
  });
});
