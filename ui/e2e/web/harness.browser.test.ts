// The browser harness itself: modules of the interface load into the page and run
// on a real canvas.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startWebHarness, withModule, type WebHarness } from "./harness";

let harness: WebHarness;
beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
});

it("imports interface modules into a real page", async () => {
  const page = await harness.newPage();
  const id = await withModule(page, "/app/helpers.ts", (helpers, prefix) => helpers.newId(prefix), "el");
  expect(id).toMatch(/^el_[a-z0-9]{9}$/);
  const pixel = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = "#ff0000";
    ctx.fillRect(0, 0, 1, 1);
    return Array.from(ctx.getImageData(0, 0, 1, 1).data);
  });
  expect(pixel).toEqual([255, 0, 0, 255]);
});
