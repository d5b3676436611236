-- Fails in both hooks.
function attack(p1, p2, p3, p4, p5, e1, e2, e3, e4, e5, turn, me)
  error("this enemy is broken on purpose")
end

function damege(blow, me)
  return nil + blow.damege
end
