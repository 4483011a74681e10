// The three layers of text style: the template's default, a slot's override for every page,
// and one content's own style. These edit the layers and carry text edits between templates.
import { deepClone } from "../app/helpers";
import type { Slot, Template, TextStyle } from "../templates/template";
import { canonicalJson, sameJson } from "./canonicalJson";
import { isContentEmpty, type Project } from "./project";

/**
 * Overlays `partial` on the override of each listed slot, then takes those keys out of the
 * styles of the texts in these slots, so the new slot value shows on every page.
 */
export function setSlotTextStyle(project: Project, slotIds: readonly string[], partial: Partial<TextStyle>): void {
  const listed = new Set(slotIds);
  for (const slot of project.template.slots) {
    if (listed.has(slot.id)) slot.text = { ...slot.text, ...deepClone(partial) };
  }
  const keys = Object.keys(partial) as (keyof TextStyle)[];
  for (const page of project.pages) {
    for (const id of listed) {
      const text = Object.hasOwn(page.contents, id) ? page.contents[id].text : null;
      if (text) for (const key of keys) delete text.style[key];
    }
  }
}

/** A new default style: slot overrides and content styles are cleared so it shows everywhere. */
export function setDefaultTextStyle(project: Project, style: TextStyle): void {
  project.template.text = deepClone(style);
  for (const slot of project.template.slots) delete slot.text;
  for (const page of project.pages) {
    for (const slot of page.slots ?? []) delete slot.text;
    for (const content of Object.values(page.contents)) if (content.text) content.text.style = {};
  }
}

/**
 * Moves the styles of blank texts (a slot styled before anything was typed) onto their slot's
 * override and drops the blank texts. Returns whether anything changed.
 */
export function liftBlankTextStyles(project: Project): boolean {
  const slots = new Map(project.template.slots.map((slot) => [slot.id, slot]));
  let changed = false;
  for (const page of project.pages) {
    for (const [slotId, content] of Object.entries(page.contents)) {
      const slot = slots.get(slotId);
      const text = content.text;
      if (!slot || !text || text.text.trim() !== "" || Object.keys(text.style).length === 0) continue;
      slot.text = { ...slot.text, ...deepClone(text.style) };
      content.text = null;
      if (isContentEmpty(content)) delete page.contents[slotId];
      changed = true;
    }
  }
  return changed;
}

/** The JSON of the default style and of every slot's [id, override or null]. */
export function textSignature(template: Pick<Template, "text" | "slots">): string {
  return canonicalJson([template.text, template.slots.map((slot) => [slot.id, slot.text ?? null])]);
}

/** Sets in `target` every key whose value differs between `before` and `after`. */
function carryChangedKeys(target: Record<string, unknown>, before: Record<string, unknown>, after: Record<string, unknown>): void {
  for (const key of new Set([...Object.keys(before), ...Object.keys(after)])) {
    if (sameJson(before[key], after[key])) continue;
    if (Object.hasOwn(after, key) && after[key] !== undefined) target[key] = deepClone(after[key]);
    else delete target[key];
  }
}

/**
 * The text-style edits that turned `before` into `after`, carried over to `target` (the user's
 * own copy of the same template): a new template, or null when the text would not change.
 */
export function diffTemplateText(target: Template, before: Template, after: Template): Template | null {
  const result = deepClone(target);
  carryChangedKeys(result.text as unknown as Record<string, unknown>, { ...before.text }, { ...after.text });
  const beforeSlots = new Map(before.slots.map((slot) => [slot.id, slot]));
  const afterSlots = new Map(after.slots.map((slot) => [slot.id, slot]));
  for (const slot of result.slots) {
    const was = beforeSlots.get(slot.id);
    const now = afterSlots.get(slot.id);
    if (!was || !now) continue;
    const override: Partial<TextStyle> = { ...slot.text };
    carryChangedKeys(override, { ...was.text }, { ...now.text });
    setOverride(slot, override);
  }
  return textSignature(result) === textSignature(target) ? null : result;
}

function setOverride(slot: Slot, override: Partial<TextStyle>): void {
  if (Object.keys(override).length > 0) slot.text = override;
  else delete slot.text;
}
