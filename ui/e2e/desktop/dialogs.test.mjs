// The native open and save dialogs in the real program, answered from the keyboard
// on a display of their own.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { runToEnd, startDisplay, startProgram, waitUntil } from "./harness.mjs";

describe("file dialogs", () => {
  let screen;
  let env;
  let program;
  let folder;
  before(async () => {
    screen = await startDisplay();
    env = { ...process.env, DISPLAY: screen.display };
    program = await startProgram({ env: { DISPLAY: screen.display } });
    folder = path.join(program.home, "out");
    mkdirSync(folder);
  });
  after(async () => {
    await program?.stop();
    await screen?.stop();
  });

  const xdotool = async (...args) => (await runToEnd("xdotool", args, { env })).stdout.trim();
  const visibleWindows = async () => (await xdotool("search", "--onlyvisible", "--classname", "^varnel$")).split("\n");

  // Waits for a new window of the program to show, gives it the keyboard and types the keys.
  async function answerNextWindow(known, ...keys) {
    const window = await waitUntil(async () => (await visibleWindows()).find((w) => w && !known.includes(w)),
      { what: "the dialog to show" });
    await new Promise((r) => setTimeout(r, 300)); // let it settle before typing
    await xdotool("windowfocus", "--sync", window);
    await xdotool("key", "--delay", "50", ...keys);
    return window;
  }

  async function dialog(operation, options, ...keys) {
    const known = await visibleWindows();
    const answer = program.invoke(operation, { options });
    await answerNextWindow(known, ...keys);
    return answer;
  }

  const pdf = [{ name: "PDF document", extensions: ["pdf"] }, { name: "All files", extensions: ["*"] }];

  it("saves under the proposed name with the chosen filter's extension added", async () => {
    assert.deepEqual(await dialog("plugin:dialog|save", { defaultPath: path.join(folder, "Sheet"), filters: pdf },
      "Return"), { value: path.join(folder, "Sheet.pdf") });
  });

  it("asks before replacing the file that the added extension names", async () => {
    writeFileSync(path.join(folder, "Proof.pdf"), "old");
    const known = await visibleWindows();
    const answer = program.invoke("plugin:dialog|save", { options: { defaultPath: path.join(folder, "Proof"), filters: pdf } });
    const chooser = await answerNextWindow(known, "Return");
    await answerNextWindow([...known, chooser], "alt+r"); // "Replace"
    assert.deepEqual(await answer, { value: path.join(folder, "Proof.pdf") });
  });

  it("answers null when cancelled", async () => {
    assert.deepEqual(await dialog("plugin:dialog|save", { defaultPath: "Sheet.pdf" }, "Escape"), { value: null });
  });

  it("opens a file, a list of files, or a folder", async () => {
    const photo = path.join(folder, "photo.png");
    writeFileSync(photo, "png");
    assert.deepEqual(await dialog("plugin:dialog|open", { defaultPath: photo }, "Return"), { value: photo });
    assert.deepEqual(await dialog("plugin:dialog|open", { defaultPath: photo, multiple: true }, "Return"),
      { value: [photo] });
    assert.deepEqual(await dialog("plugin:dialog|open", { directory: true, multiple: false, title: "Hot folder",
      defaultPath: folder }, "Return"), { value: folder });
  });
});
