// The window "main" and the browser view's settings, in the real program.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { describe, it } from "node:test";
import { makeHome, startProgram } from "./harness.mjs";

describe("main window", () => {
  it("cannot be made smaller than 1100 × 700", async () => {
    const program = await startProgram();
    try {
      await program.driver.manage().window().setRect({ width: 800, height: 500 });
      const rect = await program.driver.manage().window().getRect();
      assert.ok(rect.width >= 1100 && rect.height >= 700, JSON.stringify(rect));
    } finally {
      await program.stop();
    }
  });

  it("keeps page timers at their rate while hidden", async () => {
    const program = await startProgram();
    try {
      const result = await program.inPage(`
        const done = arguments[arguments.length - 1];
        (async () => {
          await window.__VARNEL__.invoke("test_window", { visible: false });
          await new Promise((r) => setTimeout(r, 300));
          const hidden = document.visibilityState;
          let fired = 0;
          const timer = setInterval(() => fired++, 100);
          await new Promise((r) => setTimeout(r, 2000));
          clearInterval(timer);
          await window.__VARNEL__.invoke("test_window", { visible: true });
          return { hidden, fired };
        })().then(done, (e) => done({ error: String(e) }));`);
      assert.equal(result.hidden, "hidden");
      // Throttled timers would fire about twice in two seconds.
      assert.ok(result.fired >= 12, `fired ${result.fired} times`);
    } finally {
      await program.stop();
    }
  });

  it("keeps website data between runs", async () => {
    const home = makeHome();
    try {
      const first = await startProgram({ home });
      await first.driver.executeScript("localStorage.setItem('kept', 'yes')");
      await first.stop();
      const second = await startProgram({ home });
      try {
        assert.equal(await second.driver.executeScript("return localStorage.getItem('kept')"), "yes");
      } finally {
        await second.stop();
      }
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });
});
