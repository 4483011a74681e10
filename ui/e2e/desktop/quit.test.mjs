// Quitting lets the page finish its pending saves first, within a limit.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { describe, it } from "node:test";
import { makeHome, startProgram } from "./harness.mjs";

/** Registers before-quit work in the page, then asks the program to quit. */
async function quitWith(program, handlerBody) {
  await program.inPage(
    `const done = arguments[arguments.length - 1];
     window.__VARNEL__.onBeforeQuit(${handlerBody});
     window.__VARNEL__.invoke("quit_app").catch(() => {});
     done();`,
  );
}

async function storedValue(home, key) {
  const program = await startProgram({ home });
  try {
    return await program.invoke("store_read", { key });
  } finally {
    await program.stop();
  }
}

describe("quitting", () => {
  it("waits for the page's pending save before the program ends", async () => {
    const home = makeHome();
    try {
      const program = await startProgram({ home });
      // The save starts late and takes its time, as a debounced autosave flushed at quit does.
      await quitWith(
        program,
        `async () => {
           await new Promise((resolve) => setTimeout(resolve, 400));
           await window.__VARNEL__.invoke("store_write", { key: "before-quit", value: "{\\"saved\\":true}" });
         }`,
      );
      assert.ok(await program.exited(), "the program ends after its save");
      await program.stop();
      assert.deepEqual(await storedValue(home, "before-quit"), { value: '{"saved":true}' });
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });

  it("ends even when the page's work never finishes", async () => {
    const home = makeHome();
    try {
      const program = await startProgram({ home });
      await quitWith(program, `() => new Promise(() => {})`);
      assert.ok(await program.exited(), "the program ends at the limit");
      await program.stop();
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });
});
