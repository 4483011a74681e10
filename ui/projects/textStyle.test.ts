import { describe, expect, it } from "vitest";
import { defaultTextStyle, type Template, type TextStyle } from "../templates/template";
import { emptySlotContent, type SlotContent } from "./project";
import { gridTemplate, projectOn } from "./projectTestKit";
import { diffTemplateText, liftBlankTextStyles, setDefaultTextStyle, setSlotTextStyle } from "./textStyle";

const styled = (text: string, style: Partial<TextStyle>): SlotContent => ({ ...emptySlotContent(), text: { text, style } });

function slotOf(template: Template, id: string) {
  return template.slots.find((s) => s.id === id)!;
}

describe("setSlotTextStyle", () => {
  it("overlays the slot overrides and lets them show through the contents' styles", () => {
    const project = projectOn(gridTemplate());
    slotOf(project.template, "s1").text = { italic: true, fontSize: 9 };
    project.pages[0].contents = { s1: styled("A", { fontSize: 20, bold: true }), s2: styled("B", { fontSize: 20 }) };
    setSlotTextStyle(project, ["s1"], { fontSize: 14 });
    expect(slotOf(project.template, "s1").text).toEqual({ italic: true, fontSize: 14 });
    expect(slotOf(project.template, "s2").text).toBeUndefined();
    expect(project.pages[0].contents.s1.text!.style).toEqual({ bold: true });
    expect(project.pages[0].contents.s2.text!.style).toEqual({ fontSize: 20 });
  });
});

describe("setDefaultTextStyle", () => {
  it("sets the default and clears every override and content style", () => {
    const project = projectOn(gridTemplate());
    slotOf(project.template, "s2").text = { bold: true };
    project.pages[0].contents = { s1: styled("A", { color: "#ff0000" }) };
    const style = { ...defaultTextStyle, fontSize: 30 };
    setDefaultTextStyle(project, style);
    expect(project.template.text).toEqual(style);
    expect(project.template.text).not.toBe(style);
    expect(project.template.slots.some((s) => s.text)).toBe(false);
    expect(project.pages[0].contents.s1.text).toEqual({ text: "A", style: {} });
  });
});

describe("liftBlankTextStyles", () => {
  it("moves the styles of blank texts onto their slots and drops what is left empty", () => {
    const project = projectOn(gridTemplate());
    slotOf(project.template, "s1").text = { italic: true };
    project.pages[0].contents = {
      s1: styled(" ", { bold: true }),
      s2: { ...styled("", { fontSize: 8 }), imageId: "img_a" },
      s3: styled("Kept", { fontSize: 30 }),
      gone: styled("", { bold: true }),
    };
    expect(liftBlankTextStyles(project)).toBe(true);
    expect(slotOf(project.template, "s1").text).toEqual({ italic: true, bold: true });
    expect(slotOf(project.template, "s2").text).toEqual({ fontSize: 8 });
    expect(Object.keys(project.pages[0].contents)).toEqual(["s2", "s3", "gone"]);
    expect(project.pages[0].contents.s2.text).toBeNull();
    expect(liftBlankTextStyles(project)).toBe(false);
  });
});

describe("diffTemplateText", () => {
  function saved(): Template {
    const template = gridTemplate();
    slotOf(template, "s1").text = { bold: true, color: "#00ff00" };
    return template;
  }

  it("returns null when only other fields differ", () => {
    const before = saved();
    const after = { ...structuredClone(before), name: "Other", cut: { ...before.cut, color: "#123456" } };
    expect(diffTemplateText(saved(), before, after)).toBeNull();
  });

  it("carries changed and removed keys over, keeping the target's other values", () => {
    const target = saved();
    target.text.color = "#abcdef";
    slotOf(target, "s2").text = { italic: true };
    const before = saved();
    const after = structuredClone(before);
    after.text.fontSize = 16;
    slotOf(after, "s1").text = { color: "#00ff00", fontSize: 7 };
    slotOf(after, "s3").text = { bold: true };
    after.slots = after.slots.filter((s) => s.id !== "s2");
    const result = diffTemplateText(target, before, after)!;
    expect(result.text).toEqual({ ...target.text, fontSize: 16 });
    expect(slotOf(result, "s1").text).toEqual({ color: "#00ff00", fontSize: 7 });
    expect(slotOf(result, "s2").text).toEqual({ italic: true });
    expect(slotOf(result, "s3").text).toEqual({ bold: true });
    expect(target.text.fontSize).toBe(defaultTextStyle.fontSize);
  });

  it("removes an override left without keys", () => {
    const before = saved();
    const after = structuredClone(before);
    delete slotOf(after, "s1").text;
    const result = diffTemplateText(saved(), before, after)!;
    expect("text" in slotOf(result, "s1")).toBe(false);
  });

});
